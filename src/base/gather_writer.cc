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
  std::memcpy(current_.data.get() + used_, data, k);
  used_ += k;
  data += k;
  n -= k;
}

// Copies under the lock, so that the writer can take a partly filled buffer
// itself the moment it runs out of work.
Error GatherWriter::addEagerly(const char* data, size_t n) {
  if (!writer_.joinable()) startThreads();
  {
    std::unique_lock lock(mu_);
    if (error_.failed()) return error_;
    while (n > 0) {
      if (!current_.data) current_ = takeFreeBuffer(lock);
      gather(data, n);
      if (used_ == sizes_.bufferSize) queueCurrent();
    }
    if (toWrite_.empty() && !writing_) queueCurrent();
  }
  cv_.notify_all();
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
  std::unique_lock lock(mu_);
  queueCurrent();
  cv_.notify_all();
  cv_.wait(lock, [&] { return toWrite_.empty() && toFollow_.empty() && !writing_ && !following_; });
  return error_;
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
  {
    std::lock_guard lock(mu_);
    queueCurrent();
  }
  if (!writer_.joinable()) startThreads();
  cv_.notify_all();
}

void GatherWriter::queueCurrent() {
  if (used_ == 0) return;
  current_.n = std::exchange(used_, 0);
  toWrite_.push_back(std::exchange(current_, {}));
}

void GatherWriter::startThreads() {
  writer_ = std::thread([this] { writeQueued(); });
  if (follow_) follower_ = std::thread([this] { followQueued(); });
}

GatherWriter::Buffer GatherWriter::takeFreeBuffer(std::unique_lock<std::mutex>& lock) {
  cv_.wait(lock, [&] { return !free_.empty() || allocated_ < sizes_.buffers; });
  if (free_.empty()) {
    ++allocated_;
    // Left uninitialised: every byte written or followed was copied in first.
    return Buffer{std::make_unique_for_overwrite<char[]>(sizes_.bufferSize), 0};
  }
  Buffer b = std::move(free_.back());
  free_.pop_back();
  return b;
}

std::optional<GatherWriter::Buffer> GatherWriter::nextQueued(std::unique_lock<std::mutex>& lock,
                                                             std::deque<Buffer>& queue) {
  cv_.wait(lock, [&] { return stopping_ || !queue.empty(); });
  if (stopping_) return std::nullopt;
  Buffer b = std::move(queue.front());
  queue.pop_front();
  return b;
}

template <class F>
void GatherWriter::unlocked(std::unique_lock<std::mutex>& lock, bool& busy, F&& work) {
  busy = true;
  lock.unlock();
  work();
  lock.lock();
  busy = false;
}

void GatherWriter::writeQueued() {
  std::unique_lock lock(mu_);
  while (auto b = nextQueued(lock, toWrite_)) {
    // After a refused write the rest only goes back to the ring, unwritten.
    if (error_.ok()) {
      Error e;
      unlocked(lock, writing_, [&] { e = write_(b->data.get(), b->n); });
      if (e.failed()) {
        error_ = e;
      } else {
        written_ += b->n;
      }
    }
    if (error_.ok() && follow_) {
      toFollow_.push_back(std::move(*b));
    } else {
      free_.push_back(std::move(*b));
    }
    if (sizes_.eager && toWrite_.empty()) queueCurrent();
    cv_.notify_all();
  }
}

void GatherWriter::followQueued() {
  std::unique_lock lock(mu_);
  while (auto b = nextQueued(lock, toFollow_)) {
    unlocked(lock, following_, [&] { follow_(b->data.get(), b->n); });
    free_.push_back(std::move(*b));
    cv_.notify_all();
  }
}

void GatherWriter::writeAndFollowHere() {
  if (used_ == 0) return;
  const size_t n = std::exchange(used_, 0);
  Error e = write_(current_.data.get(), n);
  {
    std::lock_guard lock(mu_);
    if (e.failed()) {
      error_ = e;
      return;
    }
    written_ += n;
  }
  if (follow_) follow_(current_.data.get(), n);
}

}  // namespace vdh
