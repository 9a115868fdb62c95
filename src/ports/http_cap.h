#pragma once
// A bandwidth cap over an HTTP client: the bodies of every request, whatever
// thread runs it, pass through one token bucket.

#include <cstdint>
#include <memory>

#include "ports/http.h"

namespace vdh {

// `inner` itself when `bytesPerSecond` is 0 or less (no cap).
std::unique_ptr<HttpClient> capBandwidth(std::unique_ptr<HttpClient> inner, int64_t bytesPerSecond);

}  // namespace vdh
