#pragma once
// Cancellation contexts: an install owns a root context; each package-download
// chunk derives a child that its stall timer can cancel on its own. Cancelling a
// context cancels its children and wakes every wait on them at once.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace vdh {

class CancelContext : public std::enable_shared_from_this<CancelContext> {
 public:
  static std::shared_ptr<CancelContext> root();
  std::shared_ptr<CancelContext> child();

  void cancel();
  bool cancelled() const;

  // Waits until `d` has passed or the context is cancelled; true when cancelled.
  bool waitFor(std::chrono::nanoseconds d);

 private:
  CancelContext() = default;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool cancelled_ = false;
  std::vector<std::weak_ptr<CancelContext>> children_;
};

using CancelPtr = std::shared_ptr<CancelContext>;

}  // namespace vdh
