#pragma once
// Paces bytes to one rate shared by every thread that takes from it.

#include <chrono>
#include <cstdint>
#include <mutex>

#include "base/cancel.h"

namespace vdh {

class TokenBucket {
 public:
  using Clock = std::chrono::steady_clock;

  // `burst`: how much unused time may be saved up, so that a pause does not
  // let a flood through afterwards.
  explicit TokenBucket(int64_t bytesPerSecond,
                       std::chrono::milliseconds burst = std::chrono::milliseconds(250));

  // Waits until `n` bytes fit the rate. A piece larger than the burst is let
  // through on credit and the takers after it wait the debt off, so the rate
  // holds over time whatever the piece sizes. Returns early when `cancel` fires.
  void take(size_t n, const CancelPtr& cancel);

 private:
  std::mutex mu_;
  const double rate_;      // bytes per second
  const double capacity_;  // bytes
  double tokens_;
  Clock::time_point last_;
};

}  // namespace vdh
