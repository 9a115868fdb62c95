#include "launcher/session/flush_behind.h"

#include <utility>

#include "base/durable.h"

namespace vdh {

FlushBehind::FlushBehind(HashCache& cache, std::function<void()> save)
    : cache_(cache), save_(std::move(save)) {}

FlushBehind::~FlushBehind() {
  waiting_.close(TaskQueue::Close::Discard);
  if (thread_.joinable()) thread_.join();
}

void FlushBehind::add(std::string key, std::string path) {
  waiting_.post([this, key = std::move(key), path = std::move(path)] { flush(key, path); });
  if (!started_.load(std::memory_order_acquire)) start();
}

void FlushBehind::start() {
  std::lock_guard lock(startMu_);
  if (thread_.joinable()) return;
  thread_ = std::thread([this] {
    while (waiting_.runNext()) {
    }
  });
  started_.store(true, std::memory_order_release);
}

void FlushBehind::drain() {
  waiting_.waitIdle();
}

void FlushBehind::flush(const std::string& key, const std::string& path) {
  // A file that cannot be flushed (gone, or held by the game on Windows)
  // stays out of the saved cache and is hashed again at the next check.
  if (syncFile(path)) cache_.flushed(key);
  // The cache is saved once the files waiting have run out, and before drain
  // returns, as this task still counts as running meanwhile.
  if (waiting_.pending() == 0) save_();
}

}  // namespace vdh
