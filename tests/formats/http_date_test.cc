// The server's "Date" as the launcher reads it to tell a clock ahead from an
// expired manifest: only the one form servers send, every field in range.

#include "formats/http_date.h"

#include <gtest/gtest.h>

namespace vdh {
namespace {

TEST(HttpDate, ReadsTheFormServersSendAndNothingElse) {
  const struct {
    const char* text;
    std::optional<int64_t> seconds;
  } cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
      {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
      {"Thu, 29 Feb 2024 23:59:59 GMT", 1709251199},
      {"Sun, 06 Nov 1994 08:49:37 UTC", std::nullopt},
      {"Sunday, 06-Nov-94 08:49:37 GMT", std::nullopt},  // the obsolete forms
      {"Sun Nov  6 08:49:37 1994", std::nullopt},
      {"Thu, 29 Feb 2023 12:00:00 GMT", std::nullopt},  // no such day
      {"Sun, 06 Nox 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
      {"Sun, 0x Nov 1994 08:49:37 GMT", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseHttpDate(c.text), c.seconds) << c.text;
}

TEST(HttpDate, DayTextIsTheUtcDayAsPlayersWriteIt) {
  EXPECT_EQ(dayText(784111777), "06/11/1994");
  EXPECT_EQ(dayText(1709251199), "29/02/2024");
  EXPECT_EQ(dayText(1709251200), "01/03/2024");
}

}  // namespace
}  // namespace vdh
