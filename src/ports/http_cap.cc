#include "ports/http_cap.h"

#include <algorithm>

#include "base/token_bucket.h"

namespace vdh {

namespace {

// Below this, slices would only multiply the deliveries.
constexpr int64_t kLeastSlice = 512;

// Holds each delivery until the bucket lets it through. The receiving thread
// waits inside the transfer, so the socket's window closes and the server
// slows down to the cap instead of the bytes piling up here. A delivery goes
// on in slices: at a low cap shared by several downloads, a whole delivery
// could wait long enough to pass for a stalled transfer, while slices keep
// every download receiving a little all the time.
class PacedSink final : public HttpSink {
 public:
  PacedSink(HttpSink& inner, TokenBucket& bucket, size_t slice, const CancelPtr& cancel)
      : inner_(inner), bucket_(bucket), slice_(slice), cancel_(cancel) {}

  bool onResponse(int status, const Headers& headers) override {
    return inner_.onResponse(status, headers);
  }

  // A cancel ends the wait early and drops the rest of the body: the bytes
  // already received must not rush through once the wait is gone.
  bool onBody(const char* data, size_t n) override {
    for (size_t at = 0; at < n; at += slice_) {
      const size_t piece = std::min(slice_, n - at);
      bucket_.take(piece, cancel_);
      if (cancel_ && cancel_->cancelled()) {
        cancelled_ = true;
        return false;
      }
      if (!inner_.onBody(data + at, piece)) return false;
    }
    return true;
  }

  bool cancelled() const { return cancelled_; }

 private:
  HttpSink& inner_;
  TokenBucket& bucket_;
  const size_t slice_;
  const CancelPtr& cancel_;
  bool cancelled_ = false;
};

class CappedHttpClient final : public HttpClient {
 public:
  CappedHttpClient(std::unique_ptr<HttpClient> inner, int64_t bytesPerSecond)
      : inner_(std::move(inner)),
        bucket_(bytesPerSecond),
        slice_(static_cast<size_t>(std::max<int64_t>(kLeastSlice, bytesPerSecond / 16))) {}

  HttpResult get(const HttpRequest& request, HttpSink& sink) override {
    PacedSink paced(sink, bucket_, slice_, request.cancel);
    HttpResult result = inner_->get(request, paced);
    // Stopped here by the cancel: the caller hears it as a cancel, as without a cap.
    if (paced.cancelled() && result.outcome == HttpResult::Outcome::Stopped) {
      result.outcome = HttpResult::Outcome::Cancelled;
      result.error = "request cancelled";
    }
    return result;
  }

 private:
  std::unique_ptr<HttpClient> inner_;
  TokenBucket bucket_;
  size_t slice_;  // a sixteenth of a second's worth: at most 16 deliveries a second
};

}  // namespace

std::unique_ptr<HttpClient> capBandwidth(std::unique_ptr<HttpClient> inner,
                                         int64_t bytesPerSecond) {
  if (bytesPerSecond <= 0 || !inner) return inner;
  return std::make_unique<CappedHttpClient>(std::move(inner), bytesPerSecond);
}

}  // namespace vdh
