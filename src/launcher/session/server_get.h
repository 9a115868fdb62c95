#pragma once
// One GET to the community's server with a total time limit that covers
// redirects and reading the body; only status 200 counts as an answer.

#include <chrono>
#include <string>

#include "base/error.h"
#include "ports/http.h"

namespace vdh {

struct HttpBody {
  std::string data;
  bool complete = true;   // false: the body broke off (time limit, connection lost)
  std::string readError;  // why it broke off
};

// Fails (before any body) with the transport's own text, or with
// "o servidor respondeu %d" for every final status but 200.
Result<HttpBody> httpGet(HttpClient& http, const std::string& url, std::chrono::milliseconds limit);

std::string statusErrorText(int status);

}  // namespace vdh
