#include "base/path_rules.h"

#include <gtest/gtest.h>

namespace vdh {
namespace {

TEST(SafeRel, FollowsTheExampleTable) {
  struct Case {
    const char* in;
    const char* out;  // nullptr: rejected
  };
  const Case cases[] = {
      {"Sys/a.dat", "Sys\\a.dat"},
      {"Sys\\a.dat", "Sys\\a.dat"},
      {"./Sys//a.dat/", "Sys\\a.dat"},
      {"Sys/x/../a.dat", "Sys\\a.dat"},
      {"Sys/..", nullptr},
      {"../a.dat", nullptr},
      {"Sys/../../a.dat", nullptr},
      {"..abc/a.dat", nullptr},
      {"...", nullptr},
      {"/a.dat", nullptr},
      {"\\a.dat", nullptr},
      {"//host/share", nullptr},
      {"C:a.dat", nullptr},
      {"a.dat:x", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto got = safeRel(c.in);
    if (c.out == nullptr) {
      EXPECT_FALSE(got.has_value()) << c.in << " gave " << got.value_or("");
    } else {
      EXPECT_EQ(got.value_or("<rejected>"), c.out) << c.in;
    }
  }
}

TEST(EscapePath, EncodesEachSegment) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"Sys Textures\\\xC3\x89t\xC3\xA9.utx", "Sys%20Textures/%C3%89t%C3%A9.utx"},
      {"a\\b c", "a/b%20c"},
      {"/x", "/x"},
      {"a//b/", "a//b/"},
      {"../x/./y", "../x/./y"},
      {"$&+:=@-_.~", "$&+:=@-_.~"},
      {"%#?;,!'()*", "%25%23%3F%3B%2C%21%27%28%29%2A"},
      {"\x01\x7f", "%01%7F"},
  };
  for (const auto& c : cases) EXPECT_EQ(escapePath(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vdh
