#pragma once
// One HTTP exchange (a single hop, no redirect following) driven by a curl
// multi handle, so that cancellation and the time limits that curl has no
// option for are checked while the transfer runs.

#include <curl/curl.h>

#include <chrono>
#include <optional>
#include <string>

#include "ports/http.h"

namespace vdh::curlhttp {

using Clock = std::chrono::steady_clock;

struct HopSetup {
  std::string url;
  std::string proxy;  // "" for a direct connection
  const Headers* requestHeaders = nullptr;
  size_t bufferSize = 0;
  std::chrono::milliseconds connectTimeout{0};
  std::chrono::milliseconds responseHeaderTimeout{0};
  std::optional<Clock::time_point> deadline;  // the request's total limit
  CancelPtr cancel;
  CURLSH* share = nullptr;
};

struct HopResult {
  HttpResult result;
  std::string redirectTo;  // set when this hop answered with a redirect to follow
};

// Runs one hop on `multi`. A redirect answer is read and dropped without
// reaching the sink; any other answer goes to the sink.
HopResult runHop(CURLM* multi, const HopSetup& setup, HttpSink& sink);

}  // namespace vdh::curlhttp
