#include "base/tail_file.h"

#include <algorithm>

namespace vdh {

void TailFile::publish(uint64_t length) {
  published_.store(length);
  // Sequentially consistent with the reader's own store and check: either it
  // sees the new length before it sleeps, or this sees it waiting and wakes it.
  if (waiting_.load()) {
    std::lock_guard<std::mutex> lock(mu_);
    cv_.notify_all();
  }
}

void TailFile::end() {
  std::lock_guard<std::mutex> lock(mu_);
  ended_ = true;
  cv_.notify_all();
}

void TailFile::stop() {
  std::lock_guard<std::mutex> lock(mu_);
  stopped_ = true;
  cv_.notify_all();
}

uint64_t TailFile::waitFor(uint64_t offset) {
  auto available = [&] { return published_.load() > offset || ended_ || stopped_; };
  if (!available()) {
    std::unique_lock<std::mutex> lock(mu_);
    waiting_.store(true);
    cv_.wait(lock, available);
    waiting_.store(false);
  }
  if (stopped_) return 0;
  const uint64_t length = published_.load();
  return length > offset ? length - offset : 0;
}

size_t TailFile::readSome(uint64_t offset, char* buf, size_t n) {
  const uint64_t ready = waitFor(offset);
  if (ready == 0) return 0;
  if (closed_) return 0;
  if (!opened_) {
    if (!file_.open(path_)) return 0;
    opened_ = true;
  }
  const int64_t got = file_.readAt(offset, buf, static_cast<size_t>(std::min<uint64_t>(n, ready)));
  return got > 0 ? static_cast<size_t>(got) : 0;
}

void TailFile::close() {
  closed_ = true;
  file_.close();
}

}  // namespace vdh
