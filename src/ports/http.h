#pragma once
// The HTTP client facility. One client per process; every request may run on
// any thread and all of them share one connection pool.
//
// Bodies are pushed to a sink in the order they arrive, each delivery at most
// `bufferSize` bytes: the callers' algorithms count one delivery as one read.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/cancel.h"

namespace vdh {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Returns the value of the first header named `name` (compared without case), or "".
std::string headerValue(const Headers& headers, const std::string& name);

// The body length an answer declares in "Content-Length", or none when it
// declares no plain decimal count of bytes.
std::optional<int64_t> declaredLength(const Headers& headers);

// True when a redirect from `from` to `to` would take a request off https:
// both clients refuse to follow one, so no answer arrives unprotected.
bool redirectDropsTls(const std::string& from, const std::string& to);

// The time-outs have no values of their own here: the launcher's are among
// the durations of its Timings, which tests shrink.
struct HttpClientSettings {
  HttpClientSettings(std::chrono::milliseconds connect, std::chrono::milliseconds responseHeader)
      : connectTimeout(connect), responseHeaderTimeout(responseHeader) {}
  std::chrono::milliseconds connectTimeout;
  std::chrono::milliseconds responseHeaderTimeout;
  int maxRedirects = 10;
};

struct HttpRequest {
  std::string url;
  Headers headers;                          // extra request headers (only "Range" in practice)
  std::chrono::milliseconds totalLimit{0};  // 0: none; covers redirects and the body
  size_t bufferSize = 256 * 1024;           // largest single delivery to onBody
  CancelPtr cancel;                         // may be null
};

class HttpSink {
 public:
  virtual ~HttpSink() = default;
  // The final response's status and headers, after redirects. Return false to
  // stop: the body is then closed without being read.
  virtual bool onResponse(int status, const Headers& headers) = 0;
  // One read of the body. Return false to stop reading.
  virtual bool onBody(const char* data, size_t n) = 0;
};

struct HttpResult {
  enum class Outcome {
    Complete,   // the body was read to its end
    Stopped,    // the sink asked to stop
    Cancelled,  // the request's cancel context fired
    Failed,  // transport failure: name, connect, TLS, time limit, broken body, too many redirects
  };
  Outcome outcome = Outcome::Failed;
  int status = 0;     // final status, 0 when no response arrived
  std::string error;  // the transport's own text for Failed and Cancelled
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual HttpResult get(const HttpRequest& request, HttpSink& sink) = 0;
};

}  // namespace vdh
