#pragma once
// The stall rule of every download: an attempt that receives less than
// kTrickleMinBytes within the stall time is ended, so that a server that stops
// sending, or drips a byte every few seconds, cannot hold a download for ever;
// with a floor, so is one that averages less than the floor rate over the
// floor window, so that a drip just large enough for the stall rule cannot
// either.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "base/stall_timer.h"

namespace vdh {

constexpr uint64_t kTrickleMinBytes = 1024;

struct TrickleRule {
  std::chrono::milliseconds stallTime{0};
  std::chrono::milliseconds floorWindow{0};  // 0: no floor
  uint64_t floorBytesPerSecond = 0;
};

class TrickleWatch {
 public:
  // `onStall` runs once, on the watchdog's thread or, for the floor, on the
  // transfer's own.
  TrickleWatch(std::chrono::milliseconds stallTime, std::function<void()> onStall);
  TrickleWatch(const TrickleRule& rule, std::function<void()> onStall);

  // Called by the transfer with every delivery; each full kTrickleMinBytes
  // starts a new stall time, and each full floor window's worth a new window.
  void received(uint64_t n);
  void stop();

 private:
  using Clock = std::chrono::steady_clock;
  void fire();

  std::function<void()> onStall_;
  std::atomic<bool> fired_{false};
  StallTimer timer_;  // after onStall_ and fired_, which its thread uses
  uint64_t sinceRestart_ = 0;
  // The floor, checked as bytes arrive: a drip that passes the stall rule
  // still arrives at least once per stall time.
  const std::chrono::milliseconds floorWindow_;
  const uint64_t floorBytes_;  // due within each window
  uint64_t sinceWindow_ = 0;
  Clock::time_point windowStart_;
};

}  // namespace vdh
