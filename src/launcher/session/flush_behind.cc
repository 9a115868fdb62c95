#include "launcher/session/flush_behind.h"

#include "base/durable.h"

namespace vdh {

FlushBehind::FlushBehind(HashCache& cache, std::function<void()> save)
    : cache_(cache), save_(std::move(save)) {}

FlushBehind::~FlushBehind() {
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  wake_.notify_all();
  idle_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void FlushBehind::add(std::string key, std::string path) {
  {
    std::lock_guard lock(mu_);
    waiting_.emplace_back(std::move(key), std::move(path));
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  wake_.notify_one();
}

void FlushBehind::drain() {
  std::unique_lock lock(mu_);
  idle_.wait(lock, [this] { return stop_ || (waiting_.empty() && !busy_); });
}

void FlushBehind::run() {
  std::unique_lock lock(mu_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
    if (stop_) break;
    busy_ = true;
    while (!waiting_.empty() && !stop_) {
      auto [key, path] = std::move(waiting_.front());
      waiting_.pop_front();
      lock.unlock();
      // A file that cannot be flushed (gone, or held by the game on Windows)
      // stays out of the saved cache and is hashed again at the next check.
      if (syncFile(path)) cache_.flushed(key);
      lock.lock();
    }
    lock.unlock();
    save_();
    lock.lock();
    busy_ = false;
    idle_.notify_all();
  }
}

}  // namespace vdh
