/*
 * Checks the two steps a file's path goes through, each against a table of inputs and results.
 * safeRel resolves a relative path into one with backslashes, or gives nothing when the path could
 * leave its folder or name something Windows cannot hold. escapePath takes either separator and
 * percent-encodes the path for a URL, but resolves nothing: dots and empty segments pass through
 * it unchanged.
 */
#include "base/path_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace vdh {
namespace {

TEST(SafeRel, FollowsTheExampleTable) {
  struct Case {
    const char* in;
    const char* out;  // nullptr: rejected
  };
  // A ".." removes the segment before it, so "Sys/x/../a.dat" loses x, while "Sys/.." leaves
  // nothing and is rejected. Names that merely begin with two dots, such as "..abc", are rejected
  // as well, and so is a colon in any place.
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

// Windows ends a name at a NUL and holds no other control character nor any
// of < > : " | ? *; the superscript digits ¹ ² ³ make port devices as 1 to 9 do.
TEST(SafeRel, RefusesWhatWindowsNamesCannotHold) {
  using namespace std::string_literals;
  struct Case {
    // The s suffix on the literals keeps the bytes from the NUL on; a char pointer would end there
    // and test a harmless name.
    std::string in;
    const char* out;  // nullptr: rejected
  };
  // A device name counts with an extension, in lower case, in any folder and with a space before
  // the dot. It must be the whole stem, though: one more character after the superscript makes it
  // an ordinary name.
  const Case cases[] = {
      {"launcher.ini\0"s, nullptr},
      {"launcher.ini\0.txt"s, nullptr},
      {"System\0/a.u"s, nullptr},
      {"\0"s, nullptr},
      {"a\x01.u", nullptr},
      {"a\x1F.u", nullptr},
      {"a\x7F.u", nullptr},
      {"a\tb.u", nullptr},
      {"Maps\n/a.unr", nullptr},
      {"a\r", nullptr},
      {"a<b.u", nullptr},
      {"a>b.u", nullptr},
      {"a\"b.u", nullptr},
      {"System|x/a.u", nullptr},
      {"a?.u", nullptr},
      {"Maps/*.unr", nullptr},
      {"COM\xC2\xB9", nullptr},
      {"com\xC2\xB2.txt", nullptr},
      {"LPT\xC2\xB3", nullptr},
      {"Maps/lpt\xC2\xB9.unr", nullptr},
      {"COM\xC2\xB3 .log", nullptr},
      // Near misses stay usable: other superscripts, longer names, bytes
      // from 0x80 up and the punctuation Windows allows.
      {"COM\xE2\x81\xB4", "COM\xE2\x81\xB4"},
      {"COM\xC2\xB9x", "COM\xC2\xB9x"},
      {"COM\xC2\xB9\xC2\xB9", "COM\xC2\xB9\xC2\xB9"},
      {"\xC3\x89t\xC3\xA9.utx", "\xC3\x89t\xC3\xA9.utx"},
      {"a#%&'()[]{}~@!,;=+$.u", "a#%&'()[]{}~@!,;=+$.u"},
  };
  for (const auto& c : cases) {
    auto got = safeRel(c.in);
    if (c.out == nullptr) {
      EXPECT_FALSE(got.has_value()) << testing::PrintToString(c.in) << " gave " << got.value_or("");
    } else {
      EXPECT_EQ(got.value_or("<rejected>"), c.out) << testing::PrintToString(c.in);
    }
  }
}

TEST(EscapePath, EncodesEachSegment) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Encoding goes byte by byte in upper-case hex, so the two UTF-8 bytes of É become %C3%89.
  // Backslashes turn into slashes, and slashes are never encoded.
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
