#include "base/text.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vdh
