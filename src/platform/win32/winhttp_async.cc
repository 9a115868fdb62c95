#include "platform/win32/winhttp_async.h"

#include <algorithm>

namespace vdh::win {

namespace {

constexpr auto kPollSlice = std::chrono::milliseconds(20);

}  // namespace

AsyncRequest* AsyncRequest::adopt(HINTERNET request, CancelPtr cancel,
                                  std::optional<std::chrono::steady_clock::time_point> deadline) {
  auto* r = new AsyncRequest(request, std::move(cancel), deadline);
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(r);
  WinHttpSetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof(context));
  WinHttpSetStatusCallback(
      request, onStatus, WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES, 0);
  return r;
}

void CALLBACK AsyncRequest::onStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info,
                                     DWORD length) {
  auto* r = reinterpret_cast<AsyncRequest*>(context);
  if (!r) return;
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      r->complete(0, 0);
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      r->complete(0, length);
      break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
      r->complete(0, info && length >= sizeof(DWORD) ? *static_cast<const DWORD*>(info) : 0);
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR: {
      const auto* result = static_cast<const WINHTTP_ASYNC_RESULT*>(info);
      r->complete(result && result->dwError ? result->dwError : ERROR_WINHTTP_INTERNAL_ERROR, 0);
      break;
    }
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
      // The last word on this handle: an operation given up on has ended too.
      delete r;
      break;
    default:
      break;
  }
}

void AsyncRequest::complete(DWORD error, DWORD bytes) {
  std::lock_guard lock(mu_);
  completed_ = true;
  error_ = error;
  bytes_ = bytes;
  cv_.notify_all();
}

void AsyncRequest::arm() {
  std::lock_guard lock(mu_);
  completed_ = false;
  error_ = 0;
  bytes_ = 0;
}

AsyncRequest::Step AsyncRequest::await(bool started) {
  if (!started) {
    std::lock_guard lock(mu_);
    error_ = GetLastError();
    return Step::Failed;
  }
  std::unique_lock lock(mu_);
  for (;;) {
    if (completed_) return error_ ? Step::Failed : Step::Done;
    if (cancel_ && cancel_->cancelled()) return Step::Cancelled;
    auto slice = kPollSlice;
    if (deadline_) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= *deadline_) return Step::TimedOut;
      slice = std::min(slice, std::chrono::duration_cast<std::chrono::milliseconds>(
                                  *deadline_ - now + std::chrono::milliseconds(1)));
    }
    cv_.wait_for(lock, slice);
  }
}

AsyncRequest::Step AsyncRequest::send(const std::wstring& headers) {
  arm();
  const BOOL ok = WinHttpSendRequest(
      request_, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
      static_cast<DWORD>(headers.size()), WINHTTP_NO_REQUEST_DATA, 0, 0,
      reinterpret_cast<DWORD_PTR>(this));
  return await(ok);
}

AsyncRequest::Step AsyncRequest::receiveResponse() {
  arm();
  return await(WinHttpReceiveResponse(request_, nullptr));
}

AsyncRequest::Step AsyncRequest::read(size_t size, const char*& data, DWORD& got) {
  got = 0;
  data = buffer_.data();
  // Asking what has arrived first makes the read return with that much (Wine
  // would otherwise wait until the whole buffer could be filled).
  arm();
  Step step = await(WinHttpQueryDataAvailable(request_, nullptr));
  if (step != Step::Done || bytes_ == 0) return step;
  const DWORD want = static_cast<DWORD>(std::min<size_t>(size, bytes_));
  if (buffer_.size() < want) buffer_.resize(want);
  arm();
  step = await(WinHttpReadData(request_, buffer_.data(), want, nullptr));
  data = buffer_.data();
  if (step == Step::Done) got = bytes_;
  return step;
}

void AsyncRequest::close() {
  // Windows aborts a pending operation at once; Wine lets it run to its own
  // end. Either way the caller goes on now, and the state (with the buffer a
  // pending read writes into) is freed when the handle-closing callback comes,
  // possibly before WinHttpCloseHandle returns.
  WinHttpCloseHandle(request_);
}

}  // namespace vdh::win
