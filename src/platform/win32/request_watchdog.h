#pragma once
// Ends a WinHTTP request from the outside: when its cancel context fires or its
// total time limit passes, another thread closes the request handle, which is
// the documented way to abort a synchronous WinHTTP call in progress.

#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "core/cancel.h"

namespace vdh::win {

class RequestWatchdog {
 public:
  enum class Fired { No, Cancelled, TimedOut };

  // Watches `request` only when there is something to watch for.
  RequestWatchdog(HINTERNET request, const CancelPtr& cancel, std::chrono::milliseconds limit);
  ~RequestWatchdog();  // stops watching and closes the handle if still open
  RequestWatchdog(const RequestWatchdog&) = delete;
  RequestWatchdog& operator=(const RequestWatchdog&) = delete;

  Fired fired();

 private:
  void watch(std::chrono::nanoseconds limit, bool hasLimit);
  void closeLocked();

  std::mutex mu_;
  HINTERNET request_;
  CancelPtr parent_;
  CancelPtr wake_;
  bool finished_ = false;
  Fired fired_ = Fired::No;
  std::thread thread_;
};

}  // namespace vdh::win
