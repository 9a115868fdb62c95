#pragma once
// One WinHTTP request in asynchronous mode, driven step by step from the
// calling thread. Each step waits for its completion callback, the caller's
// cancel context and the request's deadline together, so that a request in
// flight can be given up at once: the handle is then closed, and the state
// stays alive until WinHTTP says the handle is gone.
//
//   AsyncRequest* r = AsyncRequest::adopt(handle, cancel, deadline);
//   ... r->send(headers), r->receiveResponse(), r->read(...) ...
//   r->close();  // r must not be used afterwards

#include <windows.h>
// windows.h first: winhttp.h relies on its types.
#include <winhttp.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "base/cancel.h"

namespace vdh::win {

class AsyncRequest {
 public:
  enum class Step { Done, Failed, Cancelled, TimedOut };

  // Takes over `request` (opened on an asynchronous session) and closes it in close().
  static AsyncRequest* adopt(HINTERNET request, CancelPtr cancel,
                             std::optional<std::chrono::steady_clock::time_point> deadline);
  // Closes the handle; the state frees itself once WinHTTP has let go of it.
  void close();

  HINTERNET handle() const { return request_; }
  DWORD error() const { return error_; }

  Step send(const std::wstring& headers);
  Step receiveResponse();
  // Reads up to `size` bytes into the state's own buffer; `got` is 0 at the end.
  Step read(size_t size, const char*& data, DWORD& got);

 private:
  AsyncRequest(HINTERNET request, CancelPtr cancel,
               std::optional<std::chrono::steady_clock::time_point> deadline)
      : request_(request), cancel_(std::move(cancel)), deadline_(deadline) {}
  static void CALLBACK onStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info,
                                DWORD length);
  void complete(DWORD error, DWORD bytes);
  void arm();
  Step await(bool started);

  HINTERNET request_;
  CancelPtr cancel_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool completed_ = false;
  DWORD error_ = 0;
  DWORD bytes_ = 0;
  std::vector<char> buffer_;
};

}  // namespace vdh::win
