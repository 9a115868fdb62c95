/*
 * Ends a stalled transfer by calling the stall callback at most once, whether the timer or the
 * floor check notices first. Each delivery feeds two counters: one restarts the timer, the other
 * opens a new floor window.
 */
#include "base/trickle_watch.h"

namespace vdh {

TrickleWatch::TrickleWatch(std::chrono::milliseconds stallTime, std::function<void()> onStall)
    : TrickleWatch(TrickleRule{stallTime}, std::move(onStall)) {}

// The bytes due per window are worked out once: 2000 bytes per second over 30000 ms makes 60000.
TrickleWatch::TrickleWatch(const TrickleRule& rule, std::function<void()> onStall)
    : onStall_(std::move(onStall)),
      timer_(rule.stallTime, [this] { fire(); }),
      floorWindow_(rule.floorWindow),
      floorBytes_(rule.floorBytesPerSecond * static_cast<uint64_t>(rule.floorWindow.count()) /
                  1000),
      windowStart_(Clock::now()) {}

void TrickleWatch::received(uint64_t n) {
  sinceRestart_ += n;
  if (sinceRestart_ >= kTrickleMinBytes) {
    sinceRestart_ = 0;
    timer_.restart();
  }
  if (floorBytes_ == 0) return;
  const auto now = Clock::now();
  // Bytes that arrive after a window ended short do not make up for it.
  if (now - windowStart_ >= floorWindow_) {
    fire();
    return;
  }
  sinceWindow_ += n;
  if (sinceWindow_ < floorBytes_) return;
  sinceWindow_ = 0;
  windowStart_ = now;
}

void TrickleWatch::stop() {
  timer_.stop();
}

void TrickleWatch::fire() {
  if (!fired_.exchange(true)) onStall_();
}

}  // namespace vdh
