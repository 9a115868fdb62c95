#include "formats/zip_format.h"

#include <gtest/gtest.h>

namespace vdh::zip {
namespace {

constexpr int64_t kNs = 1000000000;

uint16_t dosDate(int y, int m, int d) {
  return static_cast<uint16_t>(((y - 1980) << 9) | (m << 5) | d);
}
uint16_t dosTime(int h, int mi, int s) {
  return static_cast<uint16_t>((h << 11) | (mi << 5) | (s / 2));
}

// MS-DOS times are read as UTC on every build, without the C library's time zones.
TEST(ZipDosTime, ReadsAsUtc) {
  struct Case {
    uint16_t date, time;
    int64_t seconds;
  };
  const Case cases[] = {
      {dosDate(1980, 1, 1), dosTime(0, 0, 0), 315532800},
      {dosDate(2001, 2, 3), dosTime(4, 5, 6), 981173106},
      {dosDate(2024, 2, 29), dosTime(23, 59, 58), 1709251198},   // leap day
      {dosDate(2107, 12, 31), dosTime(23, 59, 58), 4354819198},  // last MS-DOS day
  };
  for (const auto& c : cases) {
    auto got = dosTimeNs(c.date, c.time);
    ASSERT_TRUE(got.has_value()) << c.seconds;
    EXPECT_EQ(*got, c.seconds * kNs);
    uint16_t d = 0, t = 0;
    toDosTime(c.seconds, d, t);
    EXPECT_EQ(d, c.date) << c.seconds;
    EXPECT_EQ(t, c.time) << c.seconds;
  }
  EXPECT_FALSE(dosTimeNs(0, 0).has_value()) << "no time given";
}

TEST(ZipDosTime, ClampsWhatMsDosCannotHold) {
  uint16_t d = 0, t = 0;
  toDosTime(0, d, t);  // 1970, before the MS-DOS epoch
  EXPECT_EQ(*dosTimeNs(d, t), 315532800 * kNs);
  toDosTime(981173107, d, t);  // odd seconds round down to the two-second step
  EXPECT_EQ(*dosTimeNs(d, t), 981173106 * kNs);
}

}  // namespace
}  // namespace vdh::zip
