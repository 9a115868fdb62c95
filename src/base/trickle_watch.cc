#include "base/trickle_watch.h"

namespace vdh {

TrickleWatch::TrickleWatch(std::chrono::milliseconds stallTime, std::function<void()> onStall)
    : timer_(stallTime, std::move(onStall)) {}

void TrickleWatch::received(uint64_t n) {
  sinceRestart_ += n;
  if (sinceRestart_ < kTrickleMinBytes) return;
  sinceRestart_ = 0;
  timer_.restart();
}

void TrickleWatch::stop() {
  timer_.stop();
}

}  // namespace vdh
