/*
 * Checks a log file that is moved aside, as .1 and then .2, when the next line would take it past
 * its byte limit. Appending drives the rotation, and lastLines reads back across the files as if
 * they were one.
 */
#include "base/rotating_file.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "support/sandbox.h"

namespace vdh {
namespace {

class RotatingFileTest : public test::SandboxTest {
 protected:
  std::string path = box.path("launcher.log");
  RotationLimits limits{.maxBytes = 100, .files = 3};

  // A missing file gives -1, so the size checks fail for it too.
  int64_t sizeOf(const std::string& p) {
    auto st = statFile(p);
    return st.ok() ? st.value.size : -1;
  }
};

// Lines of 10 bytes (9 and the newline): ten to a file.
std::string lineNumber(int i) {
  // Starting at 100 keeps the number at three digits and each line at 10 bytes.
  return "linha " + std::to_string(100 + i);
}

TEST_F(RotatingFileTest, KeepsThreeGenerationsNoneLargerThanTheLimit) {
  RotatingFile file(path, limits);
  for (int i = 0; i < 45; ++i) ASSERT_TRUE(file.appendLine(lineNumber(i)));
  file.flush();
  for (int k = 0; k < 3; ++k) {
    EXPECT_LE(sizeOf(file.generation(k)), 100) << k;
    EXPECT_GT(sizeOf(file.generation(k)), 0) << k;
  }
  EXPECT_FALSE(exists(path + ".3")) << "older generations are dropped";
  // 45 lines: 0-9, 10-19 and 20-29 moved aside in turn; 40-44 are the newest.
  EXPECT_EQ(box.read("launcher.log").substr(0, 10), "linha 140\n");
  EXPECT_EQ(box.read("launcher.log.1").substr(0, 10), "linha 130\n");
  EXPECT_EQ(box.read("launcher.log.2").substr(0, 10), "linha 120\n");
}

TEST_F(RotatingFileTest, CountsWhatAnEarlierRunLeftInTheFile) {
  // 96 bytes are there already and "nova" needs 5, which makes 101, so the old content must move
  // aside first.
  box.write("launcher.log", std::string(95, 'x') + "\n");
  RotatingFile file(path, limits);
  ASSERT_TRUE(file.appendLine("nova"));
  file.flush();
  EXPECT_EQ(box.read("launcher.log"), "nova\n");
  EXPECT_EQ(sizeOf(path + ".1"), 96);
}

TEST_F(RotatingFileTest, LastLinesSpanTheGenerationsOldestFirst) {
  RotatingFile file(path, limits);
  for (int i = 0; i < 25; ++i) ASSERT_TRUE(file.appendLine(lineNumber(i)));
  auto last = file.lastLines(5);
  ASSERT_EQ(last.size(), 5u);
  EXPECT_EQ(last.front(), lineNumber(20));
  EXPECT_EQ(last.back(), lineNumber(24));
  EXPECT_EQ(file.lastLines(12).front(), lineNumber(13)) << "reaches into launcher.log.1";
  EXPECT_EQ(file.lastLines(1000).size(), 25u);
}

}  // namespace
}  // namespace vdh
