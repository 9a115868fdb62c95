/*
 * Checks the conversion between UTF-8 and UTF-16 and the lookups of environment variables. widen()
 * and narrow() must undo each other, and Win32Environment must read back what ScopedEnv has set,
 * telling an empty variable from an unset one.
 */
#include <gtest/gtest.h>

#include "platform/win32/environment_win32.h"
#include "platform/win32/utf16.h"
#include "platform/win32/win_test_util.h"

namespace vdh::win {
namespace {

TEST(Utf16, RoundTripsEveryScriptTheLauncherMeets) {
  const std::string texts[] = {
      "",
      "C:\\Jogos\\Q4 Vord Helm",
      "Instalação concluída: Não há espaço",
      "Ελληνικά Кириллица 日本語",
      "emoji \xF0\x9F\x8E\xAE outside the basic plane",
  };
  for (const auto& t : texts) EXPECT_EQ(narrow(widen(t)), t) << t;
  // The first letter is one unit and U+1F3AE becomes D83C DFAE, three units in all.
  EXPECT_EQ(widen("\xC3\xA7\xF0\x9F\x8E\xAE"), std::wstring(L"\u00E7\U0001F3AE"))
      << "a letter beyond the basic plane becomes a surrogate pair";
}

TEST(Utf16, BrokenUtf8DoesNotEscapeAsGarbage) {
  // Two literals, because "b" is a hex digit and would otherwise be read as part of the escape
  // before it.
  const std::wstring w = widen(
      "a\xFF"
      "b");
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0], L'a');
  EXPECT_EQ(w[1], 0xFFFD);
  EXPECT_EQ(w[2], L'b');
}

TEST(Win32Environment, TellsUnsetFromEmptyAndReadsNonLatinValues) {
  test::ScopedEnv env;
  env.set("VDH_TEST_SET", "C:\\Usuários\\Ñandú\\Привет");
  env.set("VDH_TEST_EMPTY", "");
  env.set("VDH_TEST_UNSET", std::nullopt);
  Win32Environment e;
  EXPECT_EQ(e.get("VDH_TEST_SET"), std::optional<std::string>("C:\\Usuários\\Ñandú\\Привет"));
  EXPECT_EQ(e.get("vdh_test_set"), e.get("VDH_TEST_SET")) << "names ignore case on Windows";
  EXPECT_EQ(e.get("VDH_TEST_EMPTY"), std::optional<std::string>(""));
  EXPECT_EQ(e.get("VDH_TEST_UNSET"), std::nullopt);

  // Must come back whole, which a lookup with one small fixed buffer could not do.
  const std::string longValue(5000, 'x');
  env.set("VDH_TEST_LONG", longValue);
  EXPECT_EQ(e.value("VDH_TEST_LONG"), longValue);
}

TEST(Win32Environment, DataRootIsLocalAppDataOrNothing) {
  test::ScopedEnv env;
  // Made before the variables are set, so it has to read them at the time of the call.
  Win32Environment e;
  env.set("LOCALAPPDATA", "C:\\Users\\Zoë\\AppData\\Local");
  EXPECT_EQ(dataRoot(e), "C:\\Users\\Zoë\\AppData\\Local");
  env.set("LOCALAPPDATA", "");
  EXPECT_EQ(dataRoot(e), "") << "empty means: fall back to the executable's folder";
  env.set("LOCALAPPDATA", std::nullopt);
  EXPECT_EQ(dataRoot(e), "");
}

TEST(Win32Environment, KnowsItsOwnExecutable) {
  const std::string exe = executablePath();
  EXPECT_TRUE(exe.ends_with("\\win_platform_tests.exe")) << exe;
  EXPECT_TRUE(exists(exe));
}

}  // namespace
}  // namespace vdh::win
