#include "launcher/session/work_gate.h"

namespace vdh {

bool WorkGate::tryBegin(std::function<void()> cancelFn) {
  std::lock_guard lock(busy_);
  if (working_) return false;
  working_ = true;
  cancel_ = std::move(cancelFn);
  return true;
}

void WorkGate::end() {
  std::lock_guard lock(busy_);
  working_ = false;
  cancel_ = nullptr;
}

bool WorkGate::isWorking() const {
  std::lock_guard lock(busy_);
  return working_;
}

void WorkGate::cancelWork() {
  std::function<void()> cancel;
  {
    std::lock_guard lock(busy_);
    cancel = cancel_;
  }
  // Called outside the lock: the cancellation may end the work, which takes it.
  if (cancel) cancel();
}

}  // namespace vdh
