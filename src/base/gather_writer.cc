#include "base/gather_writer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vdh {

GatherWriter::GatherWriter(Writer write, Follower follow, GatherSizes sizes)
    : write_(std::move(write)), follow_(std::move(follow)), sizes_(sizes) {
  sizes_.bufferSize = std::max<size_t>(sizes_.bufferSize, 1);
  sizes_.buffers = std::max<size_t>(sizes_.buffers, 1);
}

GatherWriter::~GatherWriter() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

Error GatherWriter::add(const char* data, size_t n) {
  if (error_.failed()) return error_;
  while (n > 0) {
    if (!current_.data) current_ = takeFreeBuffer();
    const size_t k = std::min(n, sizes_.bufferSize - used_);
    std::memcpy(current_.data.get() + used_, data, k);
    used_ += k;
    data += k;
    n -= k;
    if (used_ < sizes_.bufferSize) continue;
    if (Error e = writeCurrent(false); e.failed()) return e;
  }
  return {};
}

Error GatherWriter::flush() {
  // A transfer that never filled a buffer is followed here: most client files
  // are small, and a thread for each of them would cost more than their hash.
  const bool followHere = !thread_.joinable();
  Error e = error_.failed() ? error_ : writeCurrent(followHere);
  if (!followHere) waitForFollower();
  return e;
}

Error GatherWriter::writeCurrent(bool followHere) {
  if (used_ == 0) return {};
  const size_t n = std::exchange(used_, 0);
  if (Error e = write_(current_.data.get(), n); e.failed()) {
    error_ = e;
    return e;
  }
  written_ += n;
  if (followHere || !follow_) {
    if (follow_) follow_(current_.data.get(), n);
    return {};
  }
  current_.n = n;
  handToFollower(std::exchange(current_, {}));
  return {};
}

GatherWriter::Buffer GatherWriter::takeFreeBuffer() {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return !free_.empty() || allocated_ < sizes_.buffers; });
  if (free_.empty()) {
    ++allocated_;
    // Left uninitialised: every byte the follower reads was copied in first.
    return Buffer{std::make_unique_for_overwrite<char[]>(sizes_.bufferSize), 0};
  }
  Buffer b = std::move(free_.back());
  free_.pop_back();
  return b;
}

void GatherWriter::handToFollower(Buffer b) {
  {
    std::lock_guard lock(mu_);
    queued_.push_back(std::move(b));
  }
  if (!thread_.joinable()) thread_ = std::thread([this] { follow(); });
  cv_.notify_all();
}

void GatherWriter::waitForFollower() {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return queued_.empty() && !following_; });
}

void GatherWriter::follow() {
  std::unique_lock lock(mu_);
  for (;;) {
    cv_.wait(lock, [&] { return stopping_ || !queued_.empty(); });
    if (queued_.empty()) return;
    Buffer b = std::move(queued_.front());
    queued_.pop_front();
    following_ = true;
    lock.unlock();
    follow_(b.data.get(), b.n);
    lock.lock();
    following_ = false;
    free_.push_back(std::move(b));
    cv_.notify_all();
  }
}

}  // namespace vdh
