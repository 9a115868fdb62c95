/*
 * Pins the exact text encodeResumeRecord writes, and checks that decodeResumeRecord accepts any
 * key order and spacing.
 */
#include "formats/resume_record.h"

#include <gtest/gtest.h>

namespace vdh {
namespace {

TEST(ResumeRecord, IsWrittenCompactWithSizeFirst) {
  EXPECT_EQ(encodeResumeRecord({123456789012, "ab12"}), R"({"size":123456789012,"sha256":"ab12"})");
  EXPECT_EQ(encodeResumeRecord({5, ""}), R"({"size":5,"sha256":""})");
}

TEST(ResumeRecord, ReadsOnlyObjectsOfItsShape) {
  auto m = decodeResumeRecord(R"({ "sha256": "ff", "size": 7 })");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Size, 7);
  EXPECT_EQ(m->SHA256, "ff");
  // The last three parse as JSON objects but hold a field of the wrong type.
  for (const char* bad :
       {"", "{", "[]", "null", R"({"size":"7"})", R"({"size":1.5})", R"({"sha256":3})"}) {
    EXPECT_FALSE(decodeResumeRecord(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace vdh
