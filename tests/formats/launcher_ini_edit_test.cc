/*
 * Checks that withIniValues puts two saved values into the text of an ini file and leaves the
 * other settings and comments as they were. Each case compares the whole resulting text, then
 * hands it to decodeLauncherIni, so the writer and the reader are held to the same format.
 */
#include "formats/launcher_ini_edit.h"

#include <gtest/gtest.h>

#include "formats/launcher_ini.h"

namespace vdh {
namespace {

// Missing keys are expected at the end of the text in this order. The numbers are repeated in the
// checks on the decoded settings below.
const IniValues kSaved = {{"limite_kbps", "512"}, {"downloads_simultaneos", "4"}};

TEST(WithIniValues, SetsTheKeysAndKeepsEveryOtherByte) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  // A key that is present is rewritten in place and keeps its own letter case, as "Limite_KBPS= 0"
  // becoming "Limite_KBPS = 512". The UTF-16 text needs its explicit length of 10, two bytes of
  // mark and four units of two bytes, because a plain literal would end at the first zero byte.
  const Case cases[] = {
      {"keys set, comments and CRLF kept",
       "# meu servidor\r\nservidor = http://x\r\nLimite_KBPS= 0\r\n\r\ndownloads_simultaneos=8\r\n",
       "# meu servidor\r\nservidor = http://x\r\nLimite_KBPS = 512\r\n\r\ndownloads_simultaneos = "
       "4\r\n"},
      {"missing keys added with the file's line ending", "servidor = http://x\r\n",
       "servidor = http://x\r\nlimite_kbps = 512\r\ndownloads_simultaneos = 4\r\n"},
      {"no newline at the end", "telas = nao",
       "telas = nao\nlimite_kbps = 512\ndownloads_simultaneos = 4\n"},
      {"an empty file", "", "limite_kbps = 512\ndownloads_simultaneos = 4\n"},
      {"a commented key stays a comment", "# limite_kbps = 9\n",
       "# limite_kbps = 9\nlimite_kbps = 512\ndownloads_simultaneos = 4\n"},
      {"Windows-1252 bytes untouched", "pasta_client = C:\\Jogos\\Fa\xE7\xE3o\nlimite_kbps = 1\n",
       "pasta_client = C:\\Jogos\\Fa\xE7\xE3o\nlimite_kbps = 512\ndownloads_simultaneos = 4\n"},
      {"the byte-order mark before the first key", "\xEF\xBB\xBFlimite_kbps = 1\n",
       "\xEF\xBB\xBFlimite_kbps = 512\ndownloads_simultaneos = 4\n"},
      {"UTF-16 becomes UTF-8 with its mark", std::string("\xFF\xFEs\0=\0x\0\n\0", 10),
       "\xEF\xBB\xBFs=x\nlimite_kbps = 512\ndownloads_simultaneos = 4\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string after = withIniValues(c.before, kSaved);
    EXPECT_EQ(after, c.after);
    const Settings read = decodeLauncherIni(after, Settings{});
    EXPECT_EQ(read.limiteKbps, 512);
    EXPECT_EQ(read.downloads, 4);
  }
}

}  // namespace
}  // namespace vdh
