#pragma once
// One GET to the community's server with a total time limit that covers
// redirects and reading the body; only status 200 counts as an answer.

#include <chrono>
#include <cstddef>
#include <limits>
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
// "o servidor respondeu %d" for every final status but 200. A body longer
// than `maxBytes` is not read further and comes back empty and incomplete,
// which every caller already treats as an unreadable answer.
Result<HttpBody> httpGet(HttpClient& http, const std::string& url, std::chrono::milliseconds limit,
                         size_t maxBytes = std::numeric_limits<size_t>::max());

std::string statusErrorText(int status);
// Whether httpGet failed on the server's answer (a status other than 200)
// rather than on the way to it (no answer at all).
bool answeredWithStatus(const Error& e);

}  // namespace vdh
