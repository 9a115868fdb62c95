/*
 * Checks how a path is recognised as one of the launcher's own files, whatever spelling Windows
 * would accept for it. Single names are compared first, then whole paths against a list of files
 * and folders, and last the list that ownFilesOf builds from the launcher's paths. The comparison
 * uses text alone, so the paths in the tables need not exist.
 */
#include "launcher/session/own_files.h"

#include <gtest/gtest.h>

#include <string>

#include "base/files.h"
#include "support/launcher_fixture.h"

namespace vdh {
namespace {

// Case is ignored, also beyond ASCII, and so are dots and spaces at the end, but not a space in
// front. A short name matches by form: the start of the long name, a tilde with digits and the
// first three letters of the last extension. LA1F2B~1 keeps just two letters before four hex
// digits, so ZZ1F2B~1 fails on its first two.
TEST(SameWindowsName, FollowsHowWindowsResolvesANameOnDisk) {
  struct Case {
    const char* element;
    const char* longName;
    bool same;
  };
  const Case cases[] = {
      {"launcher.ini", "launcher.ini", true},
      {"LAUNCHER.INI", "launcher.ini", true},
      {"launcher.ini.", "launcher.ini", true},
      {"launcher.ini . .", "launcher.ini", true},
      {"LAUNCH~1.INI", "launcher.ini", true},
      {"launc~12.ini", "launcher.ini", true},
      {"LA1F2B~1.INI", "launcher.ini", true},  // the hashed short form
      {"VORDHE~1.EXE", "Vordhelm-Launcher.exe", true},
      {"VORDHE~1.NEW", "Vordhelm-Launcher.exe.new", true},
      {"Q4VORD~1", "Q4Vordhelm", true},
      {"ÁGUA.INI", "água.ini", true},
      {"ÁGUA.INI. ", "água.ini", true},
      {"ÁGUA.INI", "agua.ini", false},
      {"launcher.in", "launcher.ini", false},
      {"launcher.ini2", "launcher.ini", false},
      {" launcher.ini", "launcher.ini", false},
      {"LAUNCH~1.TXT", "launcher.ini", false},
      {"LAUNCH~X.INI", "launcher.ini", false},
      {"OTHER~1.INI", "launcher.ini", false},
      {"LAUNCHE~~1.INI", "launcher.ini", false},
      {"ZZ1F2B~1.INI", "launcher.ini", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sameWindowsName(c.element, c.longName), c.same) << c.element << " / " << c.longName;
  }
}

// A listed file matches as a whole path, a listed folder matches itself and what lies below it.
// Elements are compared one by one, so JOGO~1 can stand for Jogo, while Q4Vordhelm2 is not taken
// for something inside Q4Vordhelm.
TEST(NamesOwnFile, CoversTheFilesAndEverythingInTheFolders) {
  OwnFiles own;
  own.files = {"C:\\Jogo\\Vordhelm-Launcher.exe", "C:\\Jogo\\launcher.ini"};
  own.folders = {"C:\\Jogo\\Q4Vordhelm"};
  struct Case {
    const char* path;
    bool own;
  };
  const Case cases[] = {
      {"C:\\Jogo\\launcher.ini", true},
      {"c:/jogo/LAUNCHER.INI.", true},
      {"C:\\JOGO~1\\LAUNCH~1.INI", true},
      {"C:\\Jogo\\vordhelm-launcher.exe ", true},
      {"C:\\Jogo\\Q4Vordhelm", true},
      {"C:\\Jogo\\Q4Vordhelm\\arquivos.json", true},
      {"C:\\Jogo\\q4vord~1\\webview\\x", true},
      {"C:\\Jogo\\system\\launcher.ini", false},
      {"C:\\Jogo\\Q4Vordhelm2\\x", false},
      {"C:\\Outro\\launcher.ini", false},
      {"C:\\Jogo", false},
  };
  for (const auto& c : cases) EXPECT_EQ(namesOwnFile(own, c.path), c.own) << c.path;
}

TEST(NamesOwnFile, EndsAPathAtItsFirstNulAsTheSystemOpensIt) {
  using namespace std::string_literals;
  OwnFiles own;
  own.files = {"C:\\Jogo\\launcher.ini"};
  own.folders = {"C:\\Jogo\\Q4Vordhelm"};
  struct Case {
    // Must be a std::string: a const char* would end at the NUL itself and the cases would lose
    // what follows it. Cut there, launcher.ini\0.bak is the ini file, but Jogo\0\launcher.ini is
    // just the folder Jogo.
    std::string path;
    bool own;
  };
  const Case cases[] = {
      {"C:\\Jogo\\launcher.ini\0"s, true},  {"C:\\Jogo\\LAUNCHER.INI\0.bak"s, true},
      {"C:\\Jogo\\Q4Vordhelm\0\\x"s, true}, {"C:\\Jogo\0\\launcher.ini"s, false},
      {"C:\\Jogo\\launcher\0.ini"s, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(namesOwnFile(own, c.path), c.own) << testing::PrintToString(c.path);
  }
}

class OwnFilesOfLauncher : public test::LauncherTest {};

TEST_F(OwnFilesOfLauncher, NamesTheExecutableItsSideFilesTheIniAndTheDataFolder) {
  // The launcher and the client sit in different folders, so the test can tell that launcher.ini
  // and the executable's names are covered in both.
  l.setup().paths.exePath = box.path("launcher/Vordhelm-Launcher");
  l.setup().paths.exeDir = box.path("launcher");
  l.setup().paths.dataDir = box.path("cliente/Q4Vordhelm");
  const std::string client = box.path("cliente");
  const OwnFiles own = ownFilesOf(l.paths(), l.platform().launcherCopyName, client);
  for (const char* rel : {"launcher/Vordhelm-Launcher", "launcher/Vordhelm-Launcher.new",
                          "launcher/Vordhelm-Launcher.old", "launcher/launcher.ini",
                          "cliente/launcher.ini", "cliente/Vordhelm-Launcher.exe.old",
                          "cliente/Vordhelm-Launcher", "cliente/Q4Vordhelm/launcher.json"}) {
    EXPECT_TRUE(namesOwnFile(own, box.path(rel))) << rel;
  }
  for (const char* rel : {"cliente/system/q4.exe", "launcher/q4.exe", "cliente/launcher.ini.bak"}) {
    EXPECT_FALSE(namesOwnFile(own, box.path(rel))) << rel;
  }
}

}  // namespace
}  // namespace vdh
