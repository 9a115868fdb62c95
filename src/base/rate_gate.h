#pragma once
// Thins a stream of events to at most one per interval; the caller keeps the
// newest value it held back and sends it when the stream ends.

#include <chrono>
#include <optional>

namespace vdh {

class RateGate {
 public:
  using Clock = std::chrono::steady_clock;

  explicit RateGate(std::chrono::milliseconds every) : every_(every) {}

  // True when an event may go out at `now`; the gate then counts it as sent.
  bool pass(Clock::time_point now = Clock::now());

 private:
  std::chrono::milliseconds every_;
  std::optional<Clock::time_point> last_;
};

}  // namespace vdh
