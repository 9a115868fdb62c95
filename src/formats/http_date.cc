/*
 * Turns the fixed 29-character HTTP date into seconds since 1970, and such seconds into a day for
 * display. The parser checks length and punctuation first, then takes each field from its fixed
 * position, and lets the calendar types judge whether the day exists.
 */
#include "formats/http_date.h"

#include <array>
#include <chrono>
#include <cstdio>

namespace vdh {

namespace {

using namespace std::chrono;

constexpr std::array<std::string_view, 7> kDays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The decimal digits of text[at, at + n), or -1.
int digits(std::string_view text, size_t at, size_t n) {
  // No bounds check here: the caller has already made sure of all 29 characters. With four digits
  // at most, v cannot overflow.
  int v = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    v = v * 10 + (text[i] - '0');
  }
  return v;
}

template <size_t N>
int indexOf(const std::array<std::string_view, N>& names, std::string_view name) {
  for (size_t i = 0; i < N; ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

std::optional<int64_t> parseHttpDate(std::string_view t) {
  // "Sun, 06 Nov 1994 08:49:37 GMT"
  //  0    5  8   12   17 20 23 26
  if (t.size() != 29 || t.substr(3, 2) != ", " || t[7] != ' ' || t[11] != ' ' || t[16] != ' ' ||
      t[19] != ':' || t[22] != ':' || t.substr(25) != " GMT" ||
      indexOf(kDays, t.substr(0, 3)) < 0) {
    return std::nullopt;
  }
  const int month = indexOf(kMonths, t.substr(8, 3));
  const int d = digits(t, 5, 2), y = digits(t, 12, 4);
  const int h = digits(t, 17, 2), m = digits(t, 20, 2), s = digits(t, 23, 2);
  // Second 60 is let through for leap seconds; 23:59:60 counts as 00:00:00 of the next day.
  if (month < 0 || d < 0 || y < 0 || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 60) {
    return std::nullopt;
  }
  // The local variable hides the chrono type of the same name, hence the full qualification.
  const year_month_day date{year{y}, std::chrono::month{static_cast<unsigned>(month + 1)},
                            day{static_cast<unsigned>(d)}};
  // Refuses days the month lacks, such as 00 or 30 Feb.
  if (!date.ok()) return std::nullopt;
  const auto at = sys_days{date} + hours{h} + minutes{m} + seconds{s};
  return duration_cast<seconds>(at.time_since_epoch()).count();
}

std::string dayText(int64_t secs) {
  // Rounds towards the earlier day, so -1 gives 31/12/1969; plain division would give 01/01/1970.
  const year_month_day date{floor<days>(sys_seconds{seconds{secs}})};
  char text[32];
  std::snprintf(text, sizeof text, "%02u/%02u/%04d", static_cast<unsigned>(date.day()),
                static_cast<unsigned>(date.month()), static_cast<int>(date.year()));
  return text;
}

}  // namespace vdh
