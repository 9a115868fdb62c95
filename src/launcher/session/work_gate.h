#pragma once
// The busy state: at most one update run or install at a time, and the way to
// cancel the one at work.

#include <functional>
#include <mutex>

namespace vdh {

class WorkGate {
 public:
  // Enters the working state unless something is already at work (then false).
  // `cancelFn` is what cancelWork() calls while this work lasts.
  bool tryBegin(std::function<void()> cancelFn = {});
  void end();
  bool isWorking() const;
  // Asks the work in progress, if any, to stop; returns at once.
  void cancelWork();

 private:
  mutable std::mutex busy_;
  bool working_ = false;
  std::function<void()> cancel_;
};

}  // namespace vdh
