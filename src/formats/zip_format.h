#pragma once
// Little-endian field access and the MS-DOS date and time of ZIP records.

#include <cstdint>
#include <cstring>
#include <optional>

namespace vdh::zip {

// Reads little-endian fields from a byte range; the caller checks left() first.
class ByteView {
 public:
  ByteView(const char* p, size_t n) : p_(reinterpret_cast<const unsigned char*>(p)), n_(n) {}
  size_t left() const { return n_; }
  const char* data() const { return reinterpret_cast<const char*>(p_); }
  void skip(size_t k) { advance(k); }
  uint8_t u8() { return static_cast<uint8_t>(take(1)); }
  uint16_t u16() { return static_cast<uint16_t>(take(2)); }
  uint32_t u32() { return static_cast<uint32_t>(take(4)); }
  uint64_t u64() { return take(8); }

 private:
  uint64_t take(size_t k) {
    uint64_t v = 0;
    for (size_t i = 0; i < k && i < n_; ++i) v |= static_cast<uint64_t>(p_[i]) << (8 * i);
    advance(k);
    return v;
  }
  void advance(size_t k) {
    k = k < n_ ? k : n_;
    p_ += k;
    n_ -= k;
  }
  const unsigned char* p_;
  size_t n_;
};

// An MS-DOS date and time read as UTC; empty when both are zero (no time given).
std::optional<int64_t> dosTimeNs(uint16_t date, uint16_t time);

// The MS-DOS date and time (UTC) of a moment, clamped to the years 1980 to 2107.
void toDosTime(int64_t unixSeconds, uint16_t& date, uint16_t& time);

}  // namespace vdh::zip
