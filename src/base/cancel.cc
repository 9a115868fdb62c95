/*
 * Keeps a tree of cancel flags, each with its own mutex and condition variable. Cancelling sets
 * the flag once, wakes the waiters and then passes down to the children still alive.
 */
#include "cancel.h"

namespace vdh {

std::shared_ptr<CancelContext> CancelContext::root() {
  return std::shared_ptr<CancelContext>(new CancelContext());
}

std::shared_ptr<CancelContext> CancelContext::child() {
  auto c = root();
  std::lock_guard lock(mu_);
  if (cancelled_) {
    // A child of a cancelled context starts cancelled, since cancel() will not run through the
    // list again.
    c->cancelled_ = true;
  } else {
    children_.push_back(c);
  }
  return c;
}

void CancelContext::cancel() {
  std::vector<std::weak_ptr<CancelContext>> children;
  {
    std::lock_guard lock(mu_);
    if (cancelled_) return;
    cancelled_ = true;
    // Taking the list out lets the children be cancelled without holding this lock.
    children.swap(children_);
  }
  cv_.notify_all();
  for (auto& w : children) {
    if (auto c = w.lock()) c->cancel();
  }
}

bool CancelContext::cancelled() const {
  std::lock_guard lock(mu_);
  return cancelled_;
}

bool CancelContext::waitFor(std::chrono::nanoseconds d) {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, d, [this] { return cancelled_; });
}

}  // namespace vdh
