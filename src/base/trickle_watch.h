#pragma once
// The stall rule of every download: an attempt that receives less than
// kTrickleMinBytes within the stall time is ended, so that a server that stops
// sending, or drips a byte every few seconds, cannot hold a download for ever.

#include <chrono>
#include <cstdint>
#include <functional>

#include "base/stall_timer.h"

namespace vdh {

constexpr uint64_t kTrickleMinBytes = 1024;

class TrickleWatch {
 public:
  // `onStall` runs once, on the watchdog's thread.
  TrickleWatch(std::chrono::milliseconds stallTime, std::function<void()> onStall);

  // Called by the transfer with every delivery; each full kTrickleMinBytes
  // starts a new stall time.
  void received(uint64_t n);
  void stop();

 private:
  StallTimer timer_;
  uint64_t sinceRestart_ = 0;
};

}  // namespace vdh
