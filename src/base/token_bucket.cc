/*
 * Holds all callers to one byte rate by letting the shared balance go negative and sleeping off
 * the debt. The balance changes under the mutex, but the sleep comes after its release, so other
 * threads can book their bytes meanwhile.
 */
#include "base/token_bucket.h"

#include <algorithm>
#include <thread>

namespace vdh {

TokenBucket::TokenBucket(int64_t bytesPerSecond, std::chrono::milliseconds burst)
    : rate_(static_cast<double>(std::max<int64_t>(bytesPerSecond, 1))),
      capacity_(rate_ * std::chrono::duration<double>(burst).count()),
      tokens_(capacity_),
      last_(Clock::now()) {}

void TokenBucket::take(size_t n, const CancelPtr& cancel) {
  std::chrono::duration<double> wait{0};
  {
    std::lock_guard lock(mu_);
    const auto now = Clock::now();
    tokens_ =
        std::min(capacity_, tokens_ + rate_ * std::chrono::duration<double>(now - last_).count());
    last_ = now;
    tokens_ -= static_cast<double>(n);
    // At 1000 bytes per second, a balance of -500 means waiting half a second.
    if (tokens_ < 0) wait = std::chrono::duration<double>(-tokens_ / rate_);
  }
  if (wait.count() <= 0) return;
  const auto d = std::chrono::duration_cast<std::chrono::nanoseconds>(wait);
  if (cancel) {
    cancel->waitFor(d);
  } else {
    std::this_thread::sleep_for(d);
  }
}

}  // namespace vdh
