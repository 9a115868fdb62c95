#include "base/gather_writer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>

namespace vdh {

GatherWriter::GatherWriter(Writer write, Follower follow, GatherSizes sizes)
    : write_(std::move(write)), follow_(std::move(follow)), sizes_(sizes) {
  sizes_.bufferSize = std::max<size_t>(sizes_.bufferSize, 1);
  sizes_.buffers = std::max<size_t>(sizes_.buffers, 1);
}

GatherWriter::~GatherWriter() {
  toWrite_.close(TaskQueue::Close::Discard);
  toFollow_.close(TaskQueue::Close::Discard);
  if (writer_.joinable()) writer_.join();
  if (follower_.joinable()) follower_.join();
}

Error GatherWriter::add(const char* data, size_t n) {
  if (sizes_.eager) return addEagerly(data, n);
  if (Error e = failure(); e.failed()) return e;
  while (n > 0) {
    if (!current_.data) {
      std::unique_lock lock(mu_);
      current_ = takeFreeBuffer(lock);
    }
    gather(data, n);
    if (used_ == sizes_.bufferSize) pass();
  }
  return {};
}

void GatherWriter::gather(const char*& data, size_t& n) {
  const size_t k = std::min(n, sizes_.bufferSize - used_);
  std::memcpy(current_.data + used_, data, k);
  used_ += k;
  data += k;
  n -= k;
}

// The writer may take the partly filled buffer whenever the transfer goes
// quiet, so the buffer changes hands under the lock; the copy itself runs
// outside it, marked, as copying under the lock kept the writer and the
// follower waiting on it for every delivery.
Error GatherWriter::addEagerly(const char* data, size_t n) {
  if (!writer_.joinable()) startThreads();
  while (n > 0) {
    char* at = nullptr;
    size_t k = 0;
    {
      std::unique_lock lock(mu_);
      if (error_.failed()) return error_;
      if (!current_.data) current_ = takeFreeBuffer(lock);
      k = std::min(n, sizes_.bufferSize - used_);
      at = current_.data + used_;
      copying_ = true;
    }
    std::memcpy(at, data, k);
    data += k;
    n -= k;
    std::lock_guard lock(mu_);
    copying_ = false;
    used_ += k;
    if (used_ == sizes_.bufferSize) queueCurrent();
  }
  return {};
}

Error GatherWriter::flush() {
  // A transfer that never filled a buffer is written and followed here: most
  // client files are small, and two threads for each would cost more than
  // their hash.
  if (!writer_.joinable()) {
    writeAndFollowHere();
    return failure();
  }
  {
    std::lock_guard lock(mu_);
    queueCurrent();
  }
  // A write queues its buffer's follow before it ends.
  toWrite_.waitIdle();
  toFollow_.waitIdle();
  return failure();
}

uint64_t GatherWriter::written() const {
  std::lock_guard lock(mu_);
  return written_;
}

Error GatherWriter::failure() const {
  std::lock_guard lock(mu_);
  return error_;
}

void GatherWriter::pass() {
  if (!writer_.joinable()) startThreads();
  queueCurrent();
}

void GatherWriter::queueCurrent() {
  if (used_ == 0) return;
  const Buffer b{std::exchange(current_.data, nullptr), std::exchange(used_, 0)};
  toWrite_.post([this, b] { writeBuffer(b); });
}

void GatherWriter::startThreads() {
  writer_ = std::thread([this] { writeQueued(); });
  if (follow_) {
    follower_ = std::thread([this] {
      while (toFollow_.runNext()) {
      }
    });
  }
}

GatherWriter::Buffer GatherWriter::takeFreeBuffer(std::unique_lock<std::mutex>& lock) {
  freed_.wait(lock, [&] { return !free_.empty() || blocks_.size() < sizes_.buffers; });
  if (free_.empty()) {
    // Left uninitialised: every byte written or followed was copied in first.
    blocks_.push_back(newIoBlock(sizes_.bufferSize));
    return Buffer{blocks_.back().get(), 0};
  }
  char* data = free_.back();
  free_.pop_back();
  return Buffer{data, 0};
}

void GatherWriter::writeQueued() {
  const auto quiet =
      sizes_.eager ? std::optional<std::chrono::nanoseconds>(kQuietWrite) : std::nullopt;
  for (;;) {
    if (toWrite_.runNext(quiet)) continue;
    if (toWrite_.closed()) return;
    std::lock_guard lock(mu_);
    if (!copying_) queueCurrent();
  }
}

void GatherWriter::writeBuffer(Buffer b) {
  // After a refused write the rest only goes back to the ring, unwritten.
  bool follow = false;
  if (error_.ok()) {
    Error e = write_(b.data, b.n);
    std::lock_guard lock(mu_);
    if (e.failed()) {
      error_ = std::move(e);
    } else {
      written_ += b.n;
    }
    follow = error_.ok() && follow_;
  }
  if (follow) {
    toFollow_.post([this, b] { followBuffer(b); });
  } else {
    release(b);
  }
}

void GatherWriter::followBuffer(Buffer b) {
  follow_(b.data, b.n);
  release(b);
}

// Wakes outside the lock: a thread woken while it is held would only wait
// for it again, and with more threads than cores the holder may be off the
// processor meanwhile.
void GatherWriter::release(Buffer b) {
  {
    std::lock_guard lock(mu_);
    free_.push_back(b.data);
  }
  freed_.notify_one();
}

void GatherWriter::writeAndFollowHere() {
  if (used_ == 0) return;
  const size_t n = std::exchange(used_, 0);
  Error e = write_(current_.data, n);
  {
    std::lock_guard lock(mu_);
    if (e.failed()) {
      error_ = e;
      return;
    }
    written_ += n;
  }
  if (follow_) follow_(current_.data, n);
}

}  // namespace vdh
