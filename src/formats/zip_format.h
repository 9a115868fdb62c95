#pragma once
// The pieces of ZIP records that the central-directory reader and the
// front-to-back scan share: little-endian fields, entry facts, ZIP64 sizes,
// names and times.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "base/error.h"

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

constexpr uint32_t kLocalSig = 0x04034b50;
constexpr size_t kLocalSize = 30;
// General purpose bit 0: the entry is encrypted.
constexpr uint16_t kEncryptedFlag = 0x0001;
// General purpose bit 3: the sizes and CRC follow the data instead of the header.
constexpr uint16_t kDataDescriptorFlag = 0x0008;
// General purpose bit 11: the name (and comment) are UTF-8.
constexpr uint16_t kUtf8NamesFlag = 0x0800;

struct Entry {
  std::string name;  // as the archive stores it
  uint64_t size = 0;
  uint64_t compressedSize = 0;
  uint64_t localHeaderOffset = 0;
  uint16_t method = 0;
  uint16_t flags = 0;
  uint32_t crc32 = 0;
  bool isDir = false;
  // Nanoseconds since 1970-01-01 UTC; empty when the archive gives no time.
  std::optional<int64_t> mtimeNs;
};

// ErrorKind::Format with the reader's wording.
Error formatError(const std::string& what);

// Which 32-bit slots of a record held the all-ones ZIP64 marker.
struct Zip64Marks {
  bool size = false;
  bool compressedSize = false;
  bool offset = false;
};

// Completes an entry whose stored name, flags and 32-bit values are set, from
// its extra field and its MS-DOS time: the ZIP64 values of the marked slots,
// the name as UTF-8 (the Unicode Path field, or code page 437, when the UTF-8
// flag is off) and the time (the extended timestamp, else the MS-DOS time).
Error completeEntry(ByteView extra, Entry& e, Zip64Marks marks, uint16_t dosDate, uint16_t dosTime);

// An MS-DOS date and time read as UTC; empty when both are zero (no time given).
std::optional<int64_t> dosTimeNs(uint16_t date, uint16_t time);

// The MS-DOS date and time (UTC) of a moment, clamped to the years 1980 to 2107.
void toDosTime(int64_t unixSeconds, uint16_t& date, uint16_t& time);

}  // namespace vdh::zip
