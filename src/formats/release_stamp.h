#pragma once
// The version and expiry that a signed manifest carries.

#include <cstdint>
#include <optional>
#include <string>

namespace vdh {

struct ReleaseStamp {
  int64_t version = 0;  // grows with every publish
  int64_t expires = 0;  // seconds since 1970-01-01 UTC
};

// Both members of the body's first JSON value ("version" and "expires",
// integers), or nothing when either is missing or of another type.
std::optional<ReleaseStamp> readReleaseStamp(const std::string& body);

}  // namespace vdh
