#include "formats/zip_format.h"

#include "base/text_encoding.h"
#include "formats/crc32.h"

namespace vdh::zip {

namespace {

// Days between 1970-01-01 and a civil date (proleptic Gregorian), without the
// C library's time zone machinery, which differs between the two builds.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

// Applies the ZIP64 extended-information field: each value is present only
// when its 32-bit (or 16-bit) slot holds the all-ones marker.
Error applyZip64(ByteView extra, Entry& e, Zip64Marks marks) {
  ByteView f = extra;
  auto need = [&](bool marked, uint64_t& value) -> bool {
    if (!marked) return true;
    if (f.left() < 8) return false;
    value = f.u64();
    return true;
  };
  if (!need(marks.size, e.size) || !need(marks.compressedSize, e.compressedSize) ||
      !need(marks.offset, e.localHeaderOffset)) {
    return formatError("campo zip64 curto em " + e.name);
  }
  return {};
}

// The extended timestamp's modification time, when the field carries one.
std::optional<int64_t> extendedTime(ByteView extra) {
  if (extra.left() < 5) return std::nullopt;
  uint8_t flags = extra.u8();
  if ((flags & 1) == 0) return std::nullopt;
  auto seconds = static_cast<int32_t>(extra.u32());
  return static_cast<int64_t>(seconds) * 1000000000LL;
}

// The Info-ZIP Unicode Path field: the UTF-8 name, valid only while the CRC
// it carries matches the name stored in the header (else a tool renamed the
// entry without knowing the field).
std::optional<std::string> unicodePath(ByteView extra, const std::string& storedName) {
  if (extra.left() < 5 || extra.u8() != 1) return std::nullopt;
  const uint32_t crc = extra.u32();
  if (crc != crc32Update(0, storedName.data(), storedName.size())) return std::nullopt;
  std::string name(extra.data(), extra.left());
  if (!validUtf8(name)) return std::nullopt;
  return name;
}

// A name without the UTF-8 flag: the Unicode Path field when there is one;
// bytes that already are UTF-8 as they are (Info-ZIP on Linux stores UTF-8
// without setting the flag, and code page 437 text is almost never valid
// UTF-8 beyond ASCII); anything else is code page 437, as the format defines.
std::string unflaggedName(const std::string& stored, const std::optional<std::string>& unicode) {
  if (unicode) return *unicode;
  if (validUtf8(stored)) return stored;
  return cp437ToUtf8(stored);
}

}  // namespace

Error formatError(const std::string& what) {
  return Error::of(ErrorKind::Format, "arquivo zip inválido: " + what);
}

Error completeEntry(ByteView extra, Entry& e, Zip64Marks marks, uint16_t dosDate,
                    uint16_t dosTime) {
  std::optional<int64_t> extTime;
  std::optional<std::string> unicodeName;
  while (extra.left() >= 4) {
    uint16_t id = extra.u16(), len = extra.u16();
    if (extra.left() < len) break;
    ByteView field(extra.data(), len);
    extra.skip(len);
    if (id == 0x0001) {
      if (auto err = applyZip64(field, e, marks); err.failed()) return err;
    } else if (id == 0x5455) {
      extTime = extendedTime(field);
    } else if (id == 0x7075) {
      unicodeName = unicodePath(field, e.name);
    }
  }
  if ((e.flags & kUtf8NamesFlag) == 0) e.name = unflaggedName(e.name, unicodeName);
  e.mtimeNs = extTime ? extTime : dosTimeNs(dosDate, dosTime);
  return {};
}

std::optional<int64_t> dosTimeNs(uint16_t date, uint16_t time) {
  if (date == 0 && time == 0) return std::nullopt;
  int64_t year = 1980 + (date >> 9);
  unsigned month = (date >> 5) & 0xF, day = date & 0x1F;
  if (month == 0) month = 1;
  if (day == 0) day = 1;
  int64_t secs = daysFromCivil(year, month, day) * 86400 + ((time >> 11) & 0x1F) * 3600 +
                 ((time >> 5) & 0x3F) * 60 + (time & 0x1F) * 2;
  return secs * 1000000000LL;
}

void toDosTime(int64_t unixSeconds, uint16_t& date, uint16_t& time) {
  const int64_t lo = daysFromCivil(1980, 1, 1) * 86400;
  const int64_t hi = daysFromCivil(2107, 12, 31) * 86400 + 86399;
  if (unixSeconds < lo) unixSeconds = lo;
  if (unixSeconds > hi) unixSeconds = hi;
  int64_t days = unixSeconds / 86400, rest = unixSeconds % 86400;
  int64_t y;
  unsigned m, d;
  civilFromDays(days, y, m, d);
  date = static_cast<uint16_t>(((y - 1980) << 9) | (m << 5) | d);
  time =
      static_cast<uint16_t>(((rest / 3600) << 11) | (((rest / 60) % 60) << 5) | ((rest % 60) / 2));
}

}  // namespace vdh::zip
