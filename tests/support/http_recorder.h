#pragma once
// Keeps what an HTTP answer delivered: its status and headers, its body and the
// size of each delivery, and stops where a test asks.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ports/http.h"

namespace vdh::test {

class HttpRecorder final : public HttpSink {
 public:
  bool onResponse(int s, const Headers& h) override {
    ++responses;
    status = s;
    headers = h;
    return acceptResponse;
  }
  bool onBody(const char* data, size_t n) override {
    if (deliveries.empty() && onFirstBody) onFirstBody();
    deliveries.push_back(n);
    largestRead = std::max(largestRead, n);
    body.append(data, n);
    return body.size() < stopAfter;
  }

  int responses = 0;
  int status = 0;
  Headers headers;
  std::string body;
  std::vector<size_t> deliveries;
  size_t largestRead = 0;
  bool acceptResponse = true;         // false: stop at the response, before any body
  size_t stopAfter = SIZE_MAX;        // stop once this much of the body arrived
  std::function<void()> onFirstBody;  // runs as the first delivery arrives
};

}  // namespace vdh::test
