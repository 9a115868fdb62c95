/*
 * Lets a second thread end a blocking WinHTTP request by closing its handle on cancel or timeout.
 * The object takes over the handle, and the destructor wakes and joins the thread before closing
 * whatever is still open. The mutex guards the handle, the finished flag and the outcome.
 */
#include "platform/win32/request_watchdog.h"

namespace vdh::win {

RequestWatchdog::RequestWatchdog(HINTERNET request, const CancelPtr& cancel,
                                 std::chrono::milliseconds limit)
    : request_(request), parent_(cancel) {
  const bool hasLimit = limit.count() > 0;
  if (!cancel && !hasLimit) return;
  // A child context wakes the watcher both when the caller cancels and when
  // the request ends (the destructor cancels the child).
  wake_ = cancel ? cancel->child() : CancelContext::root();
  thread_ = std::thread([this, limit, hasLimit] { watch(limit, hasLimit); });
}

RequestWatchdog::~RequestWatchdog() {
  {
    std::lock_guard lock(mu_);
    // Set before the wake-up, so that the watcher does not mistake the normal end for a cancel.
    finished_ = true;
  }
  if (thread_.joinable()) {
    wake_->cancel();
    // Joined without holding the mutex, since the watcher needs it to finish.
    thread_.join();
  }
  std::lock_guard lock(mu_);
  closeLocked();
}

void RequestWatchdog::watch(std::chrono::nanoseconds limit, bool hasLimit) {
  const auto forever = std::chrono::hours(24 * 365);
  const bool woken = wake_->waitFor(hasLimit ? limit : forever);
  std::lock_guard lock(mu_);
  if (finished_) return;
  fired_ = woken ? Fired::Cancelled : Fired::TimedOut;
  closeLocked();
}

RequestWatchdog::Fired RequestWatchdog::fired() {
  std::lock_guard lock(mu_);
  return fired_;
}

void RequestWatchdog::closeLocked() {
  if (request_) WinHttpCloseHandle(request_);
  request_ = nullptr;
}

}  // namespace vdh::win
