#include "base/text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace vdh {
namespace {

TEST(EqualFold, IgnoresLetterCaseInAsciiAndBeyond) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"ABCdef0123", "abcDEF0123", true},
      {"abc", "abd", false},
      {"abc", "abcd", false},
      {"", "", true},
      {"a[", "A{", false},  // '[' and '{' are not a letter pair
      {"NÃO", "não", true},
      {"Ação", "AÇÃO", true},
      {"Ação", "Acao", false},
      {"ÉTÉ", "ete", false},
  };
  for (const auto& c : cases) EXPECT_EQ(equalFold(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(LowerHex, WritesTwoLowerCaseDigitsPerByte) {
  const unsigned char bytes[] = {0x00, 0x0f, 0xa5, 0xff, 0x10};
  EXPECT_EQ(lowerHex(bytes, sizeof bytes), "000fa5ff10");
  EXPECT_EQ(lowerHex(bytes, 0), "");
}

// Protocol words lower only their ASCII letters: a header or host spelled with
// other letters stays as it was sent, byte for byte.
TEST(LowerAscii, LowersAsciiLettersAndKeepsEveryOtherByte) {
  const std::pair<std::string, std::string> cases[] = {
      {"Content-Type", "content-type"},
      {"ABCDEF0123456789", "abcdef0123456789"},
      {"@[`{", "@[`{"},
      {"ÉXEMPLO.Com", "Éxemplo.com"},
      {std::string("A\0B\xC3", 4), std::string("a\0b\xC3", 4)},
      {"", ""},
  };
  for (const auto& [given, lowered] : cases) EXPECT_EQ(lowerAscii(given), lowered) << given;
}

}  // namespace
}  // namespace vdh
