#pragma once
// Sums of sizes that a server or an archive declares. Such numbers are not to
// be trusted: a sum that would wrap stops at the largest value instead, which
// no disk can hold, so a space check then says there is not enough space.

#include <cstdint>
#include <limits>

namespace vdh {

inline uint64_t addCapped(uint64_t a, uint64_t b) {
  uint64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return std::numeric_limits<uint64_t>::max();
  return sum;
}

// Sizes below zero mean nothing and count as zero.
inline int64_t addSizes(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (__builtin_add_overflow(a < 0 ? 0 : a, b < 0 ? 0 : b, &sum)) {
    return std::numeric_limits<int64_t>::max();
  }
  return sum;
}

// A size for messages and meters, which count in int64_t.
inline int64_t asSize(uint64_t n) {
  constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  return static_cast<int64_t>(n > kMax ? kMax : n);
}

}  // namespace vdh
