#include "ports/http_cap.h"

#include "base/token_bucket.h"

namespace vdh {

namespace {

// Holds each delivery until the bucket lets it through. The receiving thread
// waits inside the transfer, so the socket's window closes and the server
// slows down to the cap instead of the bytes piling up here.
class PacedSink final : public HttpSink {
 public:
  PacedSink(HttpSink& inner, TokenBucket& bucket, const CancelPtr& cancel)
      : inner_(inner), bucket_(bucket), cancel_(cancel) {}

  bool onResponse(int status, const Headers& headers) override {
    return inner_.onResponse(status, headers);
  }
  // A cancel ends the wait early and drops the rest of the body: the bytes
  // already received must not rush through once the wait is gone.
  bool onBody(const char* data, size_t n) override {
    bucket_.take(n, cancel_);
    if (cancel_ && cancel_->cancelled()) {
      cancelled_ = true;
      return false;
    }
    return inner_.onBody(data, n);
  }

  bool cancelled() const { return cancelled_; }

 private:
  HttpSink& inner_;
  TokenBucket& bucket_;
  const CancelPtr& cancel_;
  bool cancelled_ = false;
};

class CappedHttpClient final : public HttpClient {
 public:
  CappedHttpClient(std::unique_ptr<HttpClient> inner, int64_t bytesPerSecond)
      : inner_(std::move(inner)), bucket_(bytesPerSecond) {}

  HttpResult get(const HttpRequest& request, HttpSink& sink) override {
    PacedSink paced(sink, bucket_, request.cancel);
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
};

}  // namespace

std::unique_ptr<HttpClient> capBandwidth(std::unique_ptr<HttpClient> inner,
                                         int64_t bytesPerSecond) {
  if (bytesPerSecond <= 0 || !inner) return inner;
  return std::make_unique<CappedHttpClient>(std::move(inner), bytesPerSecond);
}

}  // namespace vdh
