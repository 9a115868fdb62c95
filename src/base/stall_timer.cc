/*
 * Runs the watchdog thread, which sleeps until the deadline computed from the last restart and
 * fires the callback once if it has passed. Expiry and stop both set stopped_ under the mutex, so
 * whichever comes first decides.
 */
#include "base/stall_timer.h"

namespace vdh {

StallTimer::StallTimer(std::chrono::milliseconds limit, std::function<void()> onExpire)
    : limit_(limit),
      onExpire_(std::move(onExpire)),
      lastRestart_(Clock::now().time_since_epoch().count()) {
  // Started last, once all the fields the thread reads are set.
  thread_ = std::thread([this] { run(); });
}

StallTimer::~StallTimer() {
  stop();
}

void StallTimer::restart() {
  lastRestart_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
}

void StallTimer::stop() {
  {
    std::lock_guard lock(mu_);
    stopped_ = true;
  }
  cv_.notify_one();
  if (thread_.joinable()) thread_.join();
}

StallTimer::Clock::time_point StallTimer::deadline() const {
  Clock::duration last(lastRestart_.load(std::memory_order_relaxed));
  return Clock::time_point(last) + limit_;
}

void StallTimer::run() {
  std::unique_lock lock(mu_);
  while (!stopped_) {
    const auto until = deadline();
    if (Clock::now() < until) {
      cv_.wait_until(lock, until, [&] { return stopped_; });
      continue;
    }
    stopped_ = true;
    // Released so that a concurrent stop can take the mutex; it then waits in join until the
    // callback returns.
    lock.unlock();
    onExpire_();
    return;
  }
}

}  // namespace vdh
