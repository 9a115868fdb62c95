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

// The longest a publisher signs a manifest for.
constexpr int64_t kLongestValiditySeconds = int64_t{366} * 86400;

// The time the release was signed, as far as its stamp tells: the version is
// the publish time in seconds unless set by hand, and a publish time lies
// before the expiry by at most the longest validity. 0 for a version that
// cannot be one.
int64_t signedTime(const ReleaseStamp& s);

}  // namespace vdh
