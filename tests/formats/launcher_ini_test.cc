/*
 * Covers both sides of launcher.ini: readIni turning a file into settings, and copiarLauncherPara
 * carrying the executable and the ini into another folder. The reading tests write a file into the
 * fixture's box, load it over the settings of a new Launcher and compare the result with the
 * defaults plus the changes a case names. The copying tests prepare a launcher folder and a target
 * folder, run the copy and look at the files it leaves.
 */
#include "formats/launcher_ini.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "launcher/install/launcher_copy.h"
#include "support/launcher_fixture.h"

namespace vdh {
namespace {

using test::LauncherTest;

// The expected settings, with the defaults as initial values, so {} in a case means that its text
// changes nothing. Inside the unnamed namespace this name hides the Settings of vdh, which is why
// settingsOf copies the fields over one by one.
struct Settings {
  std::string server = VDH_DEFAULT_SERVER;
  std::string sysDir = "system";
  bool telas = true;
  std::string telasPasta = "system/vdhtelas";
  std::string telasArquivo = "SysTextures/VDHTelas.utx";
  std::string iniClient;
  std::string instalarEm;
};

// Filled by position, so the order here must follow the members of Settings; two strings swapped
// would still compile.
Settings settingsOf(const Launcher& l) {
  return {l.settings().server,     l.settings().sysDir,       l.settings().telas,
          l.settings().telasPasta, l.settings().telasArquivo, l.settings().iniClient,
          l.settings().instalarEm};
}

// Uses EXPECT throughout, so one failing case shows every field that differs, each with the ini
// text that caused it.
void expectSettings(const Settings& got, const Settings& want, const std::string& ini) {
  EXPECT_EQ(got.server, want.server) << ini;
  EXPECT_EQ(got.sysDir, want.sysDir) << ini;
  EXPECT_EQ(got.telas, want.telas) << ini;
  EXPECT_EQ(got.telasPasta, want.telasPasta) << ini;
  EXPECT_EQ(got.telasArquivo, want.telasArquivo) << ini;
  EXPECT_EQ(got.iniClient, want.iniClient) << ini;
  EXPECT_EQ(got.instalarEm, want.instalarEm) << ini;
}

class ReadIniTest : public LauncherTest {
 protected:
  // Each call writes launcher.ini anew and starts from a new Launcher, so a case in a table can't
  // inherit a setting from the one before it.
  Settings read(const std::string& content) {
    Launcher fresh(platform);
    fresh.setup().settings = readIni(box.write("launcher.ini", content), fresh.settings());
    return settingsOf(fresh);
  }
};

TEST_F(ReadIniTest, AppliesEachKeyByItsRule) {
  // Builds an expectation from the defaults plus one change, so a case also checks that the other
  // settings stayed as they were.
  auto with = [](auto change) {
    Settings s;
    change(s);
    return s;
  };
  struct Case {
    std::string ini;
    Settings want;
  };
  // An unusable value leaves the setting as it stood, which need not be the default: "Bin"
  // followed by "../fora" stays "Bin", while "A" followed by "B" gives "B". Only the listed words
  // turn telas off; "no" and "00" do not. Trailing slashes are dropped from servidor, and a value
  // made only of slashes is ignored. The first equals sign splits the line, so "E:\Q4=novo" stays
  // whole. Folders inside the client get forward slashes, while pasta_client is kept as written.
  const Case cases[] = {
      {"Telas = N\xC3\x83O", with([](Settings& s) { s.telas = false; })},
      {"telas = nao", with([](Settings& s) { s.telas = false; })},
      {"telas=FALSE", with([](Settings& s) { s.telas = false; })},
      {"telas = 0", with([](Settings& s) { s.telas = false; })},
      {"telas =", {}},
      {"telas = sim", {}},
      {"telas = 00", {}},
      {"telas = no", {}},
      {"SERVIDOR = https://outro.example///",
       with([](Settings& s) { s.server = "https://outro.example"; })},
      {"servidor = http://a.example:8080/x/",
       with([](Settings& s) { s.server = "http://a.example:8080/x"; })},
      {"servidor =   ", {}},
      {"servidor = ///", {}},
      {"servidor", {}},
      {"= https://x.example", {}},
      {"pasta client = D:\\Q4", {}},
      {"# servidor = https://x.example\n   # telas = 0", {}},
      {"pasta_client =  D:\\Jogos\\Q4 Vord Helm\\.. ",
       with([](Settings& s) { s.iniClient = "D:\\Jogos\\Q4 Vord Helm\\.."; })},
      {"pasta_client =", {}},
      {"Pasta_Instalacao = E:\\Q4=novo", with([](Settings& s) { s.instalarEm = "E:\\Q4=novo"; })},
      {"pasta_sistema = ..\\x", {}},
      {"pasta_sistema = C:\\x", {}},
      {"pasta_sistema =", {}},
      {"pasta_sistema = Sys\\Bin\\", with([](Settings& s) { s.sysDir = "Sys/Bin"; })},
      {"pasta_sistema = Bin\npasta_sistema = ../fora", with([](Settings& s) { s.sysDir = "Bin"; })},
      {"pasta_sistema = A\npasta_sistema = B", with([](Settings& s) { s.sysDir = "B"; })},
      {"telas_pasta = System\\Telas\\.\\Novas",
       with([](Settings& s) { s.telasPasta = "System/Telas/Novas"; })},
      {"telas_arquivo = /abs/x.utx", {}},
      {"telas_arquivo = Tex\\T.utx", with([](Settings& s) { s.telasArquivo = "Tex/T.utx"; })},
      {"servidor = https://crlf.example\r\ntelas = nao\r\n", with([](Settings& s) {
         // The carriage return must not stay on the value, or the address would end in it and
         // "nao" would not be recognised.
         s.server = "https://crlf.example";
         s.telas = false;
       })},
      // As Notepad saves "UTF-8 with BOM": the mark is not part of the first key.
      {"\xEF\xBB\xBFservidor = https://bom.example\ntelas = 0", with([](Settings& s) {
         s.server = "https://bom.example";
         s.telas = false;
       })},
      // A mark elsewhere is no white space.
      {"telas = 0\n\xEF\xBB\xBFpasta_sistema = Bin", with([](Settings& s) { s.telas = false; })},
  };
  for (const auto& c : cases) expectSettings(read(c.ini), c.want, c.ini);
}

// Notepad's "Unicode" and "Unicode big endian": every setting survives,
// accented folder names included.
TEST_F(ReadIniTest, ReadsUtf16WithItsByteOrderMark) {
  // The last character lies above U+FFFF, so it takes two UTF-16 units here and must come out as
  // the single four-byte UTF-8 sequence at the end of the expected iniClient.
  const std::u16string text =
      u"servidor = https://utf16.example\r\ntelas = n\u00E3o\r\npasta_client = "
      u"C:\\Jogos\\A\u00E7\u00E3o "
      u"\U0001F3AE\r\n";
  auto encode = [&](bool little) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t u : text) {
      // Splits each unit into bytes by value, so the result does not depend on the host's byte
      // order: U+00E3 gives E3 00 for little endian and 00 E3 for big endian.
      const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
      bytes += little ? std::string{lo, hi} : std::string{hi, lo};
    }
    return bytes;
  };
  Settings want;
  want.server = "https://utf16.example";
  want.telas = false;
  want.iniClient = "C:\\Jogos\\A\xC3\xA7\xC3\xA3o \xF0\x9F\x8E\xAE";
  expectSettings(read(encode(true)), want, "UTF-16LE");
  expectSettings(read(encode(false)), want, "UTF-16BE");
}

// A line may hold up to 65535 bytes before its line feed. At 65536 reading stops for good: the
// setting before the long line is kept and the one after it is never seen. With a carriage return,
// 65534 + 1 is still read and 65535 + 1 is not.
TEST_F(ReadIniTest, StopsAtTheFirstLineOfTheLimitOrLonger) {
  const std::string before = "telas = 0\n";
  const std::string after = "pasta_sistema = Depois\n";
  struct Case {
    std::string longLine;
    bool readOn;
  };
  const Case cases[] = {
      {std::string(65535, 'x') + "\n", true},
      {std::string(65536, 'x') + "\n", false},
      {std::string(65534, 'x') + "\r\n", true},
      {std::string(65535, 'x') + "\r\n", false},  // the carriage return counts
  };
  for (const auto& c : cases) {
    Settings got = read(before + c.longLine + after);
    EXPECT_FALSE(got.telas) << c.longLine.size();
    EXPECT_EQ(got.sysDir, c.readOn ? "Depois" : "system") << c.longLine.size();
  }
}

TEST_F(ReadIniTest, LastLineWithoutLineFeedHasTheSameLimit) {
  // Pads with spaces, which count towards the limit although they are trimmed from the value. The
  // size must be at least the 22 bytes of the text, or the unsigned subtraction would wrap.
  auto lastLine = [](size_t size) {
    std::string line = "pasta_sistema = Ultima";
    return line + std::string(size - line.size(), ' ');
  };
  EXPECT_EQ(read("telas = 0\n" + lastLine(65535)).sysDir, "Ultima");
  EXPECT_EQ(read("telas = 0\n" + lastLine(65536)).sysDir, "system");
}

TEST_F(ReadIniTest, MissingFileKeepsEveryDefault) {
  Launcher fresh(platform);
  // The path is only named and no file is written there, so the settings passed in have to come
  // back unchanged.
  fresh.setup().settings = readIni(box.path("nao-existe.ini"), fresh.settings());
  expectSettings(settingsOf(fresh), {}, "(missing)");
}

// The download count is held to 1..16 and the cap to whole KiB per second;
// anything else that is not a plain number leaves the default.
TEST_F(ReadIniTest, ReadsTheDownloadCountAndTheBandwidthCap) {
  struct Case {
    std::string ini;
    int downloads;
    int64_t limiteKbps;
  };
  // A count outside the range is clamped even when it is too big for an int: 99999999999 gives 16.
  // The cap is not treated that way, as 9999999999999 falls back to 0 instead of to a largest
  // value.
  const Case cases[] = {
      {"", 8, 0},
      {"downloads_simultaneos = 1", 1, 0},
      {"Downloads_Simultaneos=16", 16, 0},
      {"downloads_simultaneos = 0", 1, 0},
      {"downloads_simultaneos = 99999999999", 16, 0},
      {"downloads_simultaneos = -3", 8, 0},
      {"downloads_simultaneos = 4 arquivos", 8, 0},
      {"downloads_simultaneos =", 8, 0},
      {"limite_kbps = 512", 8, 512},
      {"limite_kbps = 0", 8, 0},
      {"limite_kbps = 1,5", 8, 0},
      {"limite_kbps = 9999999999999", 8, 0},
  };
  for (const auto& c : cases) {
    Launcher fresh(platform);
    fresh.setup().settings = readIni(box.write("launcher.ini", c.ini), fresh.settings());
    EXPECT_EQ(fresh.settings().downloads, c.downloads) << c.ini;
    EXPECT_EQ(fresh.settings().limiteKbps, c.limiteKbps) << c.ini;
  }
}

// The cap stays in KiB per second, as players' files were written; a value
// that is not a whole number leaves downloads uncapped, and says so.
TEST_F(ReadIniTest, ARefusedBandwidthCapIsSaid) {
  struct Case {
    std::string value;
    int64_t limiteKbps;
    bool refused;
  };
  // An empty value counts as not set and passes in silence, while a sign, a unit, an exponent or a
  // fraction is refused. Twelve digits are still taken, and fourteen are too many.
  const Case cases[] = {
      {"2000", 2000, false},
      {"0", 0, false},
      {"", 0, false},
      {"-500", 0, true},
      {"abc", 0, true},
      {"2000kbps", 0, true},
      {"1e3", 0, true},
      {"2000.5", 0, true},
      {"12345678901234", 0, true},
      {"999999999999", 999999999999, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Launcher fresh(platform);
    // Capturing has to start before readIni runs, because the warning is printed while the file is
    // being read.
    testing::internal::CaptureStderr();
    fresh.setup().settings = readIni(
        box.write("launcher.ini", "servidor = https://a.example\nlimite_kbps = " + c.value + "\n"),
        fresh.settings());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(fresh.settings().limiteKbps, c.limiteKbps);
    // The address stands on the line before the cap, so this shows that a refused cap does not
    // throw away the rest of the file.
    EXPECT_EQ(fresh.settings().server, "https://a.example");
    const std::string warning = "launcher.ini: o valor \"" + c.value +
                                "\" de limite_kbps foi ignorado; use um número inteiro de KiB "
                                "por segundo (0 para sem limite).";
    // Compares the whole list, so a refusal must leave exactly one warning, and an accepted value
    // none.
    EXPECT_EQ(fresh.settings().warnings,
              c.refused ? std::vector{warning} : std::vector<std::string>{});
    EXPECT_EQ(said.find(warning) != std::string::npos, c.refused) << said;
    if (!c.refused) {
      EXPECT_EQ(said, "");
    }
  }
}

// Sets up a launcher folder holding the running executable and an empty install folder. The
// executable's name differs from the name of the copy, so a test can tell that the copy was named
// by the platform. No launcher.ini is written here; tests that need one add it.
class CopiarLauncherTest : public LauncherTest {
 protected:
  CopiarLauncherTest() {
    l.setup().paths.exeDir = box.path("launcher");
    l.setup().paths.exePath = box.write("launcher/running-launcher.bin", exeBytes);
    makeDirs(box.path("install"));
  }
  // The literal is split after \x7f because the E that follows would be read as another hex digit.
  // The length of 24 is given because the bytes include a zero. As a member it is ready before the
  // constructor's body writes it out.
  const std::string exeBytes = std::string(
      "\x7f"
      "ELF\0\1\2 launcher bytes\r\n",
      24);
};

TEST_F(CopiarLauncherTest, CopiesTheRunningExecutableUnderTheCopyName) {
  // An older copy is already there, so the test covers replacing a file as well as creating one.
  box.write("install/Vordhelm-Launcher", "old copy");
  copiarLauncherPara(l.platform(), l.paths(), l.settings(), box.path("install"));
  EXPECT_EQ(box.read("install/Vordhelm-Launcher"), exeBytes);
  EXPECT_FALSE(box.exists("install/Vordhelm-Launcher.tmp"));
#ifndef _WIN32
  auto perms = fs::status(toPath(box.path("install/Vordhelm-Launcher"))).permissions();
  // The mask leaves only the nine read, write and execute bits, so special mode bits don't affect
  // the comparison.
  EXPECT_EQ(perms & fs::perms::all, static_cast<fs::perms>(0755));
#endif
}

TEST_F(CopiarLauncherTest, IniKeepsEverythingButTheFolderKeys) {
  // Lines for pasta_client and pasta_instalacao go, in any letter case, with spaces around the key
  // and even without an equals sign. Kept lines retain their inner spacing but all end in CRLF, so
  // "  Telas =  0  " gains a carriage return. The blank line in the middle stays; the three at the
  // end are dropped.
  box.write("launcher/launcher.ini",
            "# Comentario\r\n"
            "servidor = https://s.example\r\n"
            "Pasta_Client = D:\\x\r\n"
            "\r\n"
            "  PASTA_INSTALACAO  =E:\\y\n"
            "pasta_client\n"
            "  Telas =  0  \n"
            "pasta_sistema=Bin\r\n"
            "\r\n"
            "\n"
            "\r\n");
  copiarLauncherPara(l.platform(), l.paths(), l.settings(), box.path("install"));
  EXPECT_EQ(box.read("install/launcher.ini"),
            "# Comentario\r\n"
            "servidor = https://s.example\r\n"
            "\r\n"
            "  Telas =  0  \r\n"
            "pasta_sistema=Bin\r\n");
}

TEST_F(CopiarLauncherTest, WithoutARunningIniWritesTheTwoLineFile) {
  // There is no ini to copy from, so the address has to come from the settings in memory.
  l.setup().settings.server = "https://meu.example";
  copiarLauncherPara(l.platform(), l.paths(), l.settings(), box.path("install"));
  EXPECT_EQ(box.read("install/launcher.ini"),
            "# Q4 Vordhelm - configuracao do launcher\r\nservidor = https://meu.example\r\n");
}

TEST_F(CopiarLauncherTest, ReplacesAnIniThatIsThere) {
  // The old text is longer than the new one, so a write that did not cut the file to its new
  // length would leave a tail behind.
  box.write("install/launcher.ini", "pasta_client = antigo\nmuito mais texto do que o novo\n");
  box.write("launcher/launcher.ini", "telas = 0");
  copiarLauncherPara(l.platform(), l.paths(), l.settings(), box.path("install"));
  EXPECT_EQ(box.read("install/launcher.ini"), "telas = 0\r\n");
}

TEST_F(CopiarLauncherTest, WritesNothingIntoTheLaunchersOwnFolder) {
  // A folder that differs only in letter case is the same one on Windows; it is
  // made here so that a wrong answer would leave files in it.
  makeDirs(box.path("LAUNCHER"));
  // The separator is a wide character on Windows, hence the cast to char.
  const std::string sep(1, static_cast<char>(fs::path::preferred_separator));
  const std::string targets[] = {
      l.setup().paths.exeDir,
      l.setup().paths.exeDir + sep,
      box.path("LAUNCHER") + sep,
      box.path("launcher/sub/..") + sep + ".",
  };
#ifdef _WIN32
  const PathStyle styles[] = {PathStyle::Windows};  // the host's own paths are Windows paths
#else
  // The spelling in capitals has to stay without files under both styles, not only under the
  // Windows one.
  const PathStyle styles[] = {PathStyle::Posix, PathStyle::Windows};
#endif
  for (auto style : styles) {
    platform.pathStyle = style;
    for (const auto& target : targets) {
      copiarLauncherPara(l.platform(), l.paths(), l.settings(), target);
      // Looks into both spellings after each target, and for the temporary name too, so a copy
      // that was begun and then dropped would also show. The running executable has another name
      // and is not among those checked.
      for (const char* dir : {"launcher", "LAUNCHER"}) {
        for (const char* name : {"Vordhelm-Launcher", "Vordhelm-Launcher.tmp", "launcher.ini"}) {
          EXPECT_FALSE(box.exists(std::string(dir) + "/" + name)) << target << " " << name;
        }
      }
    }
  }
}

TEST_F(CopiarLauncherTest, WindowsStyleUsesTheWindowsCopyName) {
  platform.pathStyle = PathStyle::Windows;
  // The name of the copy comes from the platform, extension included, not from the file that is
  // running.
  platform.launcherCopyName = "Vordhelm-Launcher.exe";
  copiarLauncherPara(l.platform(), l.paths(), l.settings(), box.path("install"));
  EXPECT_EQ(box.read("install/Vordhelm-Launcher.exe"), exeBytes);
}

}  // namespace
}  // namespace vdh
