#include "base/stall_timer.h"

namespace vdh {

StallTimer::StallTimer(std::chrono::milliseconds limit, std::function<void()> onExpire)
    : limit_(limit),
      onExpire_(std::move(onExpire)),
      deadline_(std::chrono::steady_clock::now() + limit) {
  thread_ = std::thread([this] { run(); });
}

StallTimer::~StallTimer() {
  stop();
}

void StallTimer::restart() {
  {
    std::lock_guard lock(mu_);
    deadline_ = std::chrono::steady_clock::now() + limit_;
  }
  cv_.notify_one();
}

void StallTimer::stop() {
  {
    std::lock_guard lock(mu_);
    stopped_ = true;
  }
  cv_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void StallTimer::run() {
  std::unique_lock lock(mu_);
  while (!stopped_) {
    auto until = deadline_;
    if (cv_.wait_until(lock, until, [&] { return stopped_ || deadline_ != until; })) continue;
    stopped_ = true;
    lock.unlock();
    onExpire_();
    return;
  }
}

}  // namespace vdh
