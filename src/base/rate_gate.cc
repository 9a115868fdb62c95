/*
 * Passes the first event, then one per interval; refusals leave last_ unchanged.
 */
#include "base/rate_gate.h"

namespace vdh {

bool RateGate::pass(Clock::time_point now) {
  if (last_ && now - *last_ < every_) return false;
  last_ = now;
  return true;
}

}  // namespace vdh
