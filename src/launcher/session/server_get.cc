#include "launcher/session/server_get.h"

namespace vdh {

namespace {

// Keeps the body of a 200 answer; any other status closes the body unread.
class BodyCollector : public HttpSink {
 public:
  bool onResponse(int status, const Headers&) override {
    status_ = status;
    return status == 200;
  }
  bool onBody(const char* data, size_t n) override {
    data_.append(data, n);
    return true;
  }
  int status() const { return status_; }
  std::string take() { return std::move(data_); }

 private:
  int status_ = 0;
  std::string data_;
};

}  // namespace

std::string statusErrorText(int status) {
  return "o servidor respondeu " + std::to_string(status);
}

Result<HttpBody> httpGet(HttpClient& http, const std::string& url,
                         std::chrono::milliseconds limit) {
  HttpRequest request;
  request.url = url;
  request.totalLimit = limit;
  BodyCollector sink;
  HttpResult result = http.get(request, sink);
  if (sink.status() == 0) {
    return Result<HttpBody>::failure(
        Error::plain(result.error.empty() ? "the request failed" : result.error));
  }
  if (sink.status() != 200)
    return Result<HttpBody>::failure(Error::plain(statusErrorText(sink.status())));
  HttpBody body;
  body.data = sink.take();
  if (result.outcome != HttpResult::Outcome::Complete) {
    body.complete = false;
    body.readError = result.error.empty() ? "the body broke off" : result.error;
  }
  return Result<HttpBody>::success(std::move(body));
}

}  // namespace vdh
