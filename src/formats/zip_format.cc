#include "formats/zip_format.h"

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

}  // namespace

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
