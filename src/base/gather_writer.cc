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
  toWriteCv_.notify_all();
  toFollowCv_.notify_all();
  settledCv_.notify_all();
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

// The writer may take the partly filled buffer whenever the transfer goes
// quiet, so the buffer changes hands under the lock; the copy itself runs
// outside it, marked, as copying under the lock kept the writer and the
// follower waiting on it for every delivery.
Error GatherWriter::addEagerly(const char* data, size_t n) {
  if (!writer_.joinable()) startThreads();
  bool filled = false;
  while (n > 0) {
    char* at = nullptr;
    size_t k = 0;
    {
      std::unique_lock lock(mu_);
      if (error_.failed()) return error_;
      if (!current_.data) current_ = takeFreeBuffer(lock);
      k = std::min(n, sizes_.bufferSize - used_);
      at = current_.data.get() + used_;
      copying_ = true;
    }
    std::memcpy(at, data, k);
    data += k;
    n -= k;
    std::lock_guard lock(mu_);
    copying_ = false;
    used_ += k;
    if (used_ == sizes_.bufferSize) {
      queueCurrent();
      filled = true;
    }
  }
  if (filled) toWriteCv_.notify_one();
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
  toWriteCv_.notify_one();
  settledCv_.wait(
      lock, [&] { return toWrite_.empty() && toFollow_.empty() && !writing_ && !following_; });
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
  toWriteCv_.notify_one();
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
  settledCv_.wait(lock, [&] { return !free_.empty() || allocated_ < sizes_.buffers; });
  if (free_.empty()) {
    ++allocated_;
    // Left uninitialised: every byte written or followed was copied in first.
    return Buffer{newIoBlock(sizes_.bufferSize), 0};
  }
  Buffer b = std::move(free_.back());
  free_.pop_back();
  return b;
}

std::optional<GatherWriter::Buffer> GatherWriter::nextQueued(std::unique_lock<std::mutex>& lock,
                                                             std::deque<Buffer>& queue,
                                                             std::condition_variable& cv) {
  cv.wait(lock, [&] { return stopping_ || !queue.empty(); });
  if (stopping_) return std::nullopt;
  Buffer b = std::move(queue.front());
  queue.pop_front();
  return b;
}

std::optional<GatherWriter::Buffer> GatherWriter::nextToWrite(std::unique_lock<std::mutex>& lock) {
  if (!sizes_.eager) return nextQueued(lock, toWrite_, toWriteCv_);
  const auto ready = [&] { return stopping_ || !toWrite_.empty(); };
  while (!ready()) {
    if (!toWriteCv_.wait_for(lock, kQuietWrite, ready) && !copying_) queueCurrent();
  }
  return nextQueued(lock, toWrite_, toWriteCv_);
}

template <class F>
void GatherWriter::unlocked(std::unique_lock<std::mutex>& lock, bool& busy, F&& work) {
  busy = true;
  lock.unlock();
  work();
  lock.lock();
  busy = false;
}

// Wakes outside the lock: a thread woken while it is held would only wait
// for it again, and with more threads than cores the holder may be off the
// processor meanwhile.
void GatherWriter::notifyUnlocked(std::unique_lock<std::mutex>& lock,
                                  std::condition_variable* next) {
  lock.unlock();
  if (next) next->notify_one();
  settledCv_.notify_all();
  lock.lock();
}

void GatherWriter::writeQueued() {
  std::unique_lock lock(mu_);
  while (auto b = nextToWrite(lock)) {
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
    const bool follow = error_.ok() && follow_;
    if (follow) {
      toFollow_.push_back(std::move(*b));
    } else {
      free_.push_back(std::move(*b));
    }
    notifyUnlocked(lock, follow ? &toFollowCv_ : nullptr);
  }
}

void GatherWriter::followQueued() {
  std::unique_lock lock(mu_);
  while (auto b = nextQueued(lock, toFollow_, toFollowCv_)) {
    unlocked(lock, following_, [&] { follow_(b->data.get(), b->n); });
    free_.push_back(std::move(*b));
    notifyUnlocked(lock, nullptr);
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
