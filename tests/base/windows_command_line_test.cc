#include "base/windows_command_line.h"

#include <gtest/gtest.h>

namespace vdh {
namespace {

TEST(QuoteWindowsArg, FollowsTheRuntimeSplittingRules) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"C:\\Program Files\\", "\"C:\\Program Files\\\\\""},
      {"C:\\no\\spaces\\", "C:\\no\\spaces\\"},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"tab\there", "\"tab\there\""},
      {"D'Ávila", "D'Ávila"},
      {"https://x.example/?a=1&b=2", "https://x.example/?a=1&b=2"},
  };
  for (const auto& c : cases) EXPECT_EQ(quoteWindowsArg(c.in), c.out) << c.in;
}

TEST(WindowsCommandLine, QuotesTheProgramAndEveryArgument) {
  EXPECT_EQ(windowsCommandLine("C:\\Jogo Q4\\q4.exe", {}), "\"C:\\Jogo Q4\\q4.exe\"");
  EXPECT_EQ(windowsCommandLine("rundll32", {"url.dll,FileProtocolHandler", "https://a.b/c d"}),
            "rundll32 url.dll,FileProtocolHandler \"https://a.b/c d\"");
}

TEST(MergeEnvironment, AppendedEntriesWinWithoutRegardToCase) {
  const std::vector<std::string> inherited = {"=C:=C:\\jogo", "Path=C:\\Windows", "vdh_dir=old",
                                              "TEMP=C:\\t"};
  const auto merged =
      mergeEnvironment(inherited, {{"VDH_DIR", "C:\\novo"}, {"VDH_EXE", "a"}, {"VDH_EXE", "b"}});
  const std::vector<std::string> expected = {"=C:=C:\\jogo", "Path=C:\\Windows", "TEMP=C:\\t",
                                             "VDH_DIR=C:\\novo", "VDH_EXE=b"};
  EXPECT_EQ(merged, expected);
}

TEST(MergeEnvironment, NothingAppendedKeepsTheInheritedBlock) {
  const std::vector<std::string> inherited = {"=C:=C:\\jogo", "A=1"};
  EXPECT_EQ(mergeEnvironment(inherited, {}), inherited);
}

}  // namespace
}  // namespace vdh
