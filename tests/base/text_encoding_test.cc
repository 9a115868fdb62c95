#include "base/text_encoding.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "support/sandbox.h"

namespace vdh {
namespace {

TEST(TextEncoding, Utf16WithItsMarkBecomesUtf8) {
  struct Case {
    std::string bytes;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {std::string("\xFF\xFE"
                   "A\0\xE7\0",
                   6),
       "A\xC3\xA7"},
      {std::string("\xFE\xFF\0A\0\xE7", 6), "A\xC3\xA7"},
      {std::string("\xFF\xFE\x3C\xD8\xAE\xDF", 6), "\xF0\x9F\x8E\xAE"},  // a surrogate pair
      {std::string("\xFF\xFE\x3C\xD8"
                   "A\0",
                   6),
       "\xEF\xBF\xBD"
       "A"},  // a lone high surrogate
      {std::string("\xFF\xFE"
                   "A\0B",
                   5),
       "A\xEF\xBF\xBD"},  // a dangling byte
      {"\xFF\xFE", ""},
      {"servidor", std::nullopt},
      {"\xEF\xBB\xBFservidor", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(utf16WithBomToUtf8(c.bytes), c.want) << c.bytes;
}

TEST(TextEncoding, Cp437AndRepairedUtf8) {
  EXPECT_EQ(cp437ToUtf8("Jogo \x80\x87\xA0\xE1 ~"), "Jogo \xC3\x87\xC3\xA7\xC3\xA1\xC3\x9F ~");
  struct Case {
    std::string bytes;
    bool valid;
    std::string repaired;
  };
  const Case cases[] = {
      {"A\xC3\xA7\xC3\xA3o", true, "A\xC3\xA7\xC3\xA3o"},
      {"A\xE7\xE3o", false, "A\xEF\xBF\xBD\xEF\xBF\xBDo"},              // Windows-1252
      {"\xC0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xF4\x90\x80\x80", false,
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
      {"\xE2\x82", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},       // cut short
      {"\xF0\x9F\x8E\xAE", true, "\xF0\x9F\x8E\xAE"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(validUtf8(c.bytes), c.valid) << c.bytes;
    EXPECT_EQ(repairedUtf8(c.bytes), c.repaired) << c.bytes;
  }
}

// A folder name saved in Windows-1252 names no folder; it must not throw (on
// Windows the UTF-16 conversion would).
TEST(TextEncoding, PathsFromBytesThatAreNoUtf8AreFoldersThatDoNotExist) {
  test::Sandbox box;
  const std::string folder = box.path("A\xE7\xE3o");
  EXPECT_NO_THROW({
    EXPECT_FALSE(exists(folder));
    EXPECT_FALSE(isDir(joinPath(folder, "system")));
    (void)statFile(joinPath(folder, "q4.exe"));
  });
}

}  // namespace
}  // namespace vdh
