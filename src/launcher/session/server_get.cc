#include "launcher/session/server_get.h"

#include <cstdint>

namespace vdh {

namespace {

// Room for the whole body at once: a manifest of many megabytes grown by
// doubling is copied over and over, on the path every update run waits on.
// A declared length past the cap reserves nothing; the cap still holds.
void reserveDeclaredLength(std::string& body, const Headers& headers, size_t cap) {
  const auto n = declaredLength(headers);
  if (n && static_cast<uint64_t>(*n) <= cap) body.reserve(static_cast<size_t>(*n));
}

// Keeps the body of a 200 answer; any other status closes the body unread.
class BodyCollector : public HttpSink {
 public:
  explicit BodyCollector(size_t maxBytes) : maxBytes_(maxBytes) {}
  bool onResponse(int status, const Headers& headers) override {
    status_ = status;
    if (status != 200) return false;
    reserveDeclaredLength(data_, headers, maxBytes_);
    return true;
  }
  bool onBody(const char* data, size_t n) override {
    if (n > maxBytes_ - data_.size()) {
      tooLarge_ = true;
      data_.clear();
      data_.shrink_to_fit();
      return false;
    }
    data_.append(data, n);
    return true;
  }
  bool tooLarge() const { return tooLarge_; }
  int status() const { return status_; }
  std::string take() { return std::move(data_); }

 private:
  size_t maxBytes_;
  int status_ = 0;
  bool tooLarge_ = false;
  std::string data_;
};

}  // namespace

namespace {
const char* const kStatusPrefix = "o servidor respondeu ";
}  // namespace

std::string statusErrorText(int status) {
  return kStatusPrefix + std::to_string(status);
}

bool answeredWithStatus(const Error& e) {
  return e.text.rfind(kStatusPrefix, 0) == 0;
}

Result<HttpBody> httpGet(HttpClient& http, const std::string& url, std::chrono::milliseconds limit,
                         size_t maxBytes) {
  HttpRequest request;
  request.url = url;
  request.totalLimit = limit;
  BodyCollector sink(maxBytes);
  HttpResult result = http.get(request, sink);
  if (sink.status() == 0) {
    return Result<HttpBody>::failure(
        Error::plain(result.error.empty() ? "the request failed" : result.error));
  }
  if (sink.status() != 200)
    return Result<HttpBody>::failure(Error::plain(statusErrorText(sink.status())));
  HttpBody body;
  body.data = sink.take();
  if (sink.tooLarge()) {
    body.complete = false;
    body.readError = "a resposta passou do tamanho permitido";
  } else if (result.outcome != HttpResult::Outcome::Complete) {
    body.complete = false;
    body.readError = result.error.empty() ? "the body broke off" : result.error;
  }
  return Result<HttpBody>::success(std::move(body));
}

}  // namespace vdh
