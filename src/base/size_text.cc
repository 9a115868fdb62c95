#include "base/size_text.h"

namespace vdh {

namespace {

constexpr int64_t kGiB = int64_t{1} << 30;

}  // namespace

// Integer arithmetic instead of printf("%.1f"): the C runtimes differ in how
// they round an exact half, and the text must read the same on every build.
std::string gb(int64_t n) {
  if (n < kGiB) return std::to_string(n >> 20) + " MB";
  int64_t whole = n / kGiB;
  int64_t rest10 = (n % kGiB) * 10;  // below 2^34: no overflow
  int64_t tenths = whole * 10 + rest10 / kGiB;
  int64_t rem = rest10 % kGiB;
  if (rem > kGiB / 2 || (rem == kGiB / 2 && tenths % 2 == 1)) ++tenths;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GB";
}

}  // namespace vdh
