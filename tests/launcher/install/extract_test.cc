/*
 * Runs extrairClient on real ZIP archives in a sandbox and checks what reaches the disk, which
 * message comes back and whether the package survives. The fixture wires a Launcher to a desktop
 * with adjustable free space and to an event log. A test usually builds a package with makeZip(),
 * adjusts settings or puts obstacles in place, calls extract(), and then compares written() with
 * the expected tree. The package lies inside the install folder itself, so the helpers leave it
 * out of the listing. Python, zip and bsdtar must be available to the shell commands that build
 * the archives.
 */
#include "launcher/install/extract.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "base/files.h"
#include "launcher/session/launcher.h"
#include "support/event_log.h"
#include "support/posix_shell.h"
#include "support/sandbox.h"
#include "support/test_platform.h"

namespace vdh {
namespace {

using test::sh;
using test::shq;

// Only the free space matters to extraction; the rest of the desktop never runs here.
class SpaceDesktop final : public Desktop {
 public:
  // Left empty, the free space is unknown and extraction goes ahead; the tests that do not set it
  // rely on that.
  std::optional<uint64_t> free;
  void fatalMessage(const std::string&) override {}
  std::string openUrl(const std::string&) override { return ""; }
  std::optional<uint64_t> freeSpace(const std::string&) override { return free; }
  bool createShortcut(const std::string&, const std::string&) override { return false; }
  void pickFolder(void*, std::function<void(std::string)>) override {}
};

struct Item {
  std::string name;
  std::string content;
  // A stored entry lies in the archive as plain bytes, so a test can find its content there and
  // alter it.
  bool stored = false;
};

// Repeatable noise from a 32-bit linear congruential generator, whose multiplication wraps by
// definition of uint32_t. The same n gives the same bytes, so a test can call this again to get
// the expected content. The bytes hardly compress, which keeps the archive about as large as its
// content.
std::string bigContent(size_t n) {
  std::string s(n, '\0');
  uint32_t x = 1;
  for (auto& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 23);
  }
  return s;
}

class ExtractTest : public test::SandboxTest {
 protected:
  ExtractTest() : l(platform) {
    l.setPage(Page(nullptr, &events));
    // The data folder sits inside the install folder, so an archive entry such as
    // C/q4vordhelm/arquivos.json aims at the launcher's own data once the wrapper C/ is removed.
    l.setup().paths.dataDir = box.path("install/Q4Vordhelm");
  }

  // An archive written by Python's zipfile with names exactly as given (no
  // normalisation), so that hostile names reach the extractor unchanged.
  std::string makeZip(const std::vector<Item>& items) {
    nlohmann::json entries = nlohmann::json::array();
    for (size_t i = 0; i < items.size(); ++i) {
      // Payload files are named by index, so an entry name like C/../fora.txt never becomes a path
      // on the test's side. Contents travel as files because several megabytes would not fit on a
      // command line.
      std::string data = box.write("payload/" + std::to_string(i), items[i].content);
      entries.push_back({items[i].name, data, items[i].stored});
    }
    std::string package = box.path("install/client.zip");
    makeDirs(parentDir(package));
    // A fatal ASSERT needs a function returning void, so a failed script is only recorded here and
    // the path is returned all the same.
    EXPECT_TRUE(sh("/usr/bin/python3 -c " +
                   shq("import sys,json,zipfile\n"
                       "z=zipfile.ZipFile(sys.argv[1],'w')\n"
                       "for name,path,stored in json.loads(sys.argv[2]):\n"
                       "  zi=zipfile.ZipInfo(name,(2020,5,6,7,8,10))\n"
                       "  zi.compress_type=zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED\n"
                       "  z.writestr(zi,open(path,'rb').read())\n") +
                   " " + shq(package) + " " + shq(entries.dump())));
    return package;
  }

  // The install context is built on each call, after the test has set the system folder, the free
  // space or the timings.
  Error extract(const std::string& package, CancelPtr ctx = CancelContext::root()) {
    return extrairClient(installContextOf(l, {}), ctx, package, box.path("install"));
  }

  // Every file and folder written below the install folder, "/"-separated, the package aside.
  std::vector<std::string> written() {
    std::vector<std::string> out;
    auto root = toPath(box.path("install"));
    for (auto& e : fs::recursive_directory_iterator(root)) {
      auto rel = fromPath(e.path().lexically_relative(root));
      // This is a prefix test, so names that merely begin with client.zip are skipped as well.
      if (rel.rfind("client.zip", 0) == 0) continue;
      out.push_back(rel + (e.is_directory() ? "/" : ""));
    }
    // Directory iteration has no fixed order. Expected lists must be in byte order, with capitals
    // before small letters and "Maps/" before "Maps/a.map".
    std::sort(out.begin(), out.end());
    return out;
  }

  // Nothing outside the install folder but the payload files the test wrote itself.
  std::vector<std::string> strays() {
    // Looking one level above the install folder is enough for the rows used here: with C/ as the
    // root, both C/../fora.txt and C/sub/../../fora2.txt would land directly in the sandbox
    // folder.
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(toPath(box.dir()))) {
      auto name = fromPath(e.path().filename());
      if (name != "install" && name != "payload") out.push_back(name);
    }
    return out;
  }

  // Declaration order matters: platform takes the address of desktop, and the launcher is built
  // from platform, so each must exist before the next and outlive it.
  SpaceDesktop desktop;
  test::EventLog events;
  Platform platform = vdh::test::testPlatform({.desktop = &desktop});
  Launcher l;
};

TEST_F(ExtractTest, FindsTheClientRootAndWritesOnlyWhatLiesBelowIt) {
  struct Case {
    const char* name;
    std::vector<Item> items;
    std::vector<std::string> expected;
  };
  // The root is the folder above the first system/q4.exe, matched without regard to case. In
  // "first match decides" that is backup/, so backup/x.dat becomes x.dat and everything under
  // Cliente/ is dropped. Refused names are skipped without failing the install: "..abc" and the
  // empty component in "C//raiz.txt" are refused too, while a "." component is simply removed. The
  // launcher's own files are also recognised by short names with "~1", by a trailing dot and in
  // other letter case, since Windows can resolve those spellings to the same file.
  const Case cases[] = {
      {"client at the top",
       {{"system/q4.exe", "exe"}, {"system/vdh_client.ini", "ini"}, {"Maps/a.map", "map"}},
       {"Maps/", "Maps/a.map", "system/", "system/q4.exe", "system/vdh_client.ini"}},
      {"wrapper folder, other letter case",
       {{"Cliente/", ""},
        {"Cliente/System/Q4.EXE", "exe"},
        {"Cliente/Maps/", ""},
        {"Cliente/Maps/a.map", "map"},
        {"leia-me.txt", "fora"},
        {"Outro/b.map", "fora"}},
       {"Maps/", "Maps/a.map", "System/", "System/Q4.EXE"}},
      {"first match decides",
       {{"backup/system/q4.exe", "old"},
        {"Cliente/system/q4.exe", "new"},
        {"backup/x.dat", "x"},
        {"Cliente/y.dat", "y"}},
       {"system/", "system/q4.exe", "x.dat"}},
      {"backslash names",
       {{"Pacote\\system\\q4.exe", "exe"}, {"Pacote\\Maps\\b.map", "map"}},
       {"Maps/", "Maps/b.map", "system/", "system/q4.exe"}},
      {"names that climb out or hold a colon",
       {{"C/system/q4.exe", "exe"},
        {"C/../fora.txt", "x"},
        {"C/sub/../../fora2.txt", "x"},
        {"C/a:b.txt", "x"},
        {"C/..abc/x.txt", "x"},
        {"C//raiz.txt", "x"},
        {"C/ok/./bom.txt", "ok"}},
       {"ok/", "ok/bom.txt", "system/", "system/q4.exe"}},
      {"the launcher's own files, however spelled",
       {{"C/system/q4.exe", "exe"},
        {"C/launcher.ini", "x"},
        {"C/LAUNCH~1.INI", "x"},
        {"C/Vordhelm-Launcher.exe.", "x"},
        {"C/vordhelm-launcher.OLD", "x"},
        {"C/Q4VORD~1/launcher.json", "x"},
        {"C/q4vordhelm/arquivos.json", "x"},
        {"C/ok.txt", "ok"}},
       {"ok.txt", "system/", "system/q4.exe"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a fresh folder, files from the previous row would show up in written().
    fs::remove_all(toPath(box.path("install")));
    std::string package = makeZip(c.items);
    Error e = extract(package);
    EXPECT_TRUE(e.ok()) << e.text;
    EXPECT_EQ(written(), c.expected);
    EXPECT_TRUE(strays().empty());
    EXPECT_TRUE(exists(package)) << "a good package is kept";
  }
  // The folder is cleared only at the start of a round, so the last row's files are still there to
  // read.
  EXPECT_EQ(box.read("install/system/q4.exe"), "exe");
}

TEST_F(ExtractTest, ExtractsArchivesOfRealToolsWithTimesAndFolders) {
  box.write("tree/Q4 Vordhelm/system/q4.exe", "exe");
  box.write("tree/Q4 Vordhelm/system/vdh_client.ini", "[client]\n");
  box.write("tree/Q4 Vordhelm/Maps/grande.map", bigContent(3 << 20));
  makeDirs(box.path("tree/Q4 Vordhelm/vazio"));
  // The time is an even number of seconds, so it also fits the two-second steps of ZIP's basic
  // time field.
  ASSERT_TRUE(sh("find . -exec touch -d @1600000000 {} +", box.path("tree")));
  makeDirs(box.path("install"));
  const std::string tools[] = {"zip -q -r", "bsdtar --format zip -cf"};
  for (const auto& tool : tools) {
    SCOPED_TRACE(tool);
    // zip adds to an archive that already exists, so the earlier package has to go before the next
    // tool runs.
    fs::remove_all(toPath(box.path("install")));
    makeDirs(box.path("install"));
    std::string package = box.path("install/client.zip");
    ASSERT_TRUE(sh(tool + " " + shq(package) + " 'Q4 Vordhelm'", box.path("tree")));
    Error e = extract(package);
    ASSERT_TRUE(e.ok()) << e.text;
    EXPECT_EQ(written(),
              (std::vector<std::string>{"Maps/", "Maps/grande.map", "system/", "system/q4.exe",
                                        "system/vdh_client.ini", "vazio/"}));
    // Comparing inside EXPECT_TRUE keeps three megabytes of binary out of a failure message.
    EXPECT_TRUE(box.read("install/Maps/grande.map") == bigContent(3 << 20));
    EXPECT_EQ(statFile(box.path("install/Maps/grande.map")).value.mtimeNs,
              1600000000LL * 1000000000LL);
  }
  // The meter ends at the sum of the archive's sizes in the "instalando" phase.
  const auto installs = events.named("onInstall");
  ASSERT_FALSE(installs.empty());
  const auto& last = installs.back().args;
  EXPECT_EQ(last[0], "instalando");
  EXPECT_EQ(last[1], last[2]);
}

TEST_F(ExtractTest, OverwritesExistingFiles) {
  // The old content is longer than the new one, so writing over it without truncating would leave
  // a tail behind.
  box.write("install/system/q4.exe", "uma versão antiga e bem mais comprida");
  std::string package = makeZip({{"system/q4.exe", "novo"}});
  ASSERT_TRUE(extract(package).ok());
  EXPECT_EQ(box.read("install/system/q4.exe"), "novo");
}

TEST_F(ExtractTest, RefusesPackagesThatCannotBeInstalled) {
  const std::string damaged =
      "O arquivo do client está danificado e foi apagado. Clique em Instalar client para baixar "
      "de novo.";
  struct Case {
    const char* name;
    std::vector<Item> items;  // empty: the package is not an archive
    std::string sysDir;
    std::optional<uint64_t> free;
    std::string message;
    bool packageKept;
  };
  const uint64_t MiB = 1 << 20;
  // Names must match whole, so xsystem/q4.exe and q4.exe.bak do not count as the executable. The
  // space needed is the unpacked sum plus 256 MiB, yet the message states the sum alone: 3 + 1 MiB
  // is reported as 4 MB although 200 MiB free is refused. In the last row, 257 MiB less one byte
  // is reported as 256 MB because the figure is rounded down.
  const Case cases[] = {
      {"not an archive", {}, "system", std::nullopt, damaged, false},
      {"no executable",
       {{"xsystem/q4.exe", "exe"}, {"system/q4.exe.bak", "x"}},
       "system",
       std::nullopt,
       "O pacote do client está incompleto (não tem system\\q4.exe). Avise a equipe do servidor.",
       true},
      {"no executable in the configured folder",
       {{"system/q4.exe", "exe"}},
       "bin/sys",
       std::nullopt,
       "O pacote do client está incompleto (não tem bin\\sys\\q4.exe). Avise a equipe do servidor.",
       true},
      {"too little space",
       {{"system/q4.exe", bigContent(3 * MiB)}, {"fora/x.dat", bigContent(MiB)}},
       "system",
       200 * MiB,
       "Espaço insuficiente para instalar: são necessários cerca de 4 MB livres e há 200 MB.",
       true},
      {"one byte short of the margin",
       {{"system/q4.exe", bigContent(MiB)}},
       "system",
       MiB + 256 * MiB - 1,
       "Espaço insuficiente para instalar: são necessários cerca de 1 MB livres e há 256 MB.",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(toPath(box.path("install")));
    std::string package =
        c.items.empty() ? box.write("install/client.zip", "isto não é zip") : makeZip(c.items);
    // Both values persist in the fixture between rounds, so each row has to set them again.
    l.setup().settings.sysDir = c.sysDir;
    desktop.free = c.free;
    Error e = extract(package);
    EXPECT_EQ(e.text, c.message);
    EXPECT_EQ(exists(package), c.packageKept);
    // The refusal must come before the first folder is created.
    EXPECT_TRUE(written().empty());
  }
}

TEST_F(ExtractTest, EnoughSpaceIncludesTheMargin) {
  std::string package = makeZip({{"system/q4.exe", bigContent(1 << 20)}});
  // Exactly the file's 1 MiB plus the 256 MiB margin, one byte more than the refused row in the
  // table above, so the two tests pin the boundary from both sides.
  desktop.free = (1u << 20) + (256u << 20);
  EXPECT_TRUE(extract(package).ok());
}

TEST_F(ExtractTest, AnEntryDeclaringTwoToTheSixtyFourBytesIsNotEnoughSpace) {
  // The central directory says 2^64-1 bytes (a ZIP64 size); summed with the
  // other entries it would wrap round to a few bytes and let the install run.
  std::string package = box.path("install/client.zip");
  makeDirs(parentDir(package));
  // The size is changed after writestr() and before close(), so only the central directory carries
  // it. With the 3 bytes of q4.exe the sum would be 2^64 + 2, which wraps to 2.
  ASSERT_TRUE(sh("/usr/bin/python3 -c " +
                 shq("import sys,zipfile\n"
                     "z=zipfile.ZipFile(sys.argv[1],'w')\n"
                     "z.writestr('system/q4.exe',b'exe')\n"
                     "z.writestr('system/vdh_client.ini',b'')\n"
                     "z.writestr('Maps/huge.map',b'x')\n"
                     "z.filelist[-1].file_size=2**64-1\n"
                     "z.close()\n") +
                 " " + shq(package)));
  // Far more than the real content needs, so only the declared size can cause the refusal.
  desktop.free = uint64_t{100} << 30;
  Error e = extract(package);
  EXPECT_TRUE(e.text.starts_with("Espaço insuficiente para instalar")) << e.text;
  EXPECT_TRUE(written().empty());
}

TEST_F(ExtractTest, DamagedEntryDeletesThePackageAndTheHalfWrittenFile) {
  std::string marker = "MARCADOR-DO-DADO";
  std::string package = makeZip({{"system/q4.exe", "exe", true},
                                 {"Maps/ruim.map", marker + bigContent(2 << 20), true},
                                 {"Maps/depois.map", "d"}});
  auto bytes = readWholeFile(package).value;
  // One flipped bit leaves every length intact, so the archive still opens and only the entry's
  // checksum can reveal the damage. The offset lies well inside the file of just over 2 MiB, after
  // much of it has been read.
  bytes[bytes.find(marker) + 1500000] ^= 0x01;
  ASSERT_TRUE(writeFileDirect(package, bytes).ok());
  Error e = extract(package);
  EXPECT_EQ(e.text,
            "O arquivo Maps\\ruim.map veio corrompido no download. O pacote foi apagado: clique em "
            "Instalar client para baixar de novo.");
  EXPECT_FALSE(exists(package));
  // The client's executable waits for the end, which never came.
  EXPECT_EQ(written(), (std::vector<std::string>{"Maps/"}));
}

TEST_F(ExtractTest, WriteFailuresNameTheFileAndTheCause) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::vector<Item> items;
    std::string message;
  };
  // The cause in brackets is the system's own error text. Each message names Maps\a.map although
  // q4.exe comes first in the archive, because the executable is held back to the end. When a
  // parent folder cannot be made, the message still names the file that needed it.
  const Case cases[] = {
      {"a folder in the way",
       [&] { makeDirs(box.path("install/Maps/a.map")); },
       {{"system/q4.exe", "exe"}, {"Maps/a.map", "map"}},
       "Não foi possível gravar Maps\\a.map (Is a directory). Verifique o espaço livre e se o "
       "jogo está fechado."},
      {"a read-only file",
       [&] {
         box.write("install/Maps/a.map", "velho");
         fs::permissions(toPath(box.path("install/Maps/a.map")), fs::perms::owner_read);
       },
       {{"system/q4.exe", "exe"}, {"Maps/a.map", "map"}},
       "Não foi possível gravar Maps\\a.map (Permission denied). Verifique o espaço livre e se o "
       "jogo está fechado."},
      {"a file where a folder should be",
       [&] { box.write("install/Maps", "arquivo"); },
       {{"system/q4.exe", "exe"}, {"Maps/a.map", "map"}},
       "Não foi possível gravar Maps\\a.map (Not a directory). Verifique o espaço livre e se o "
       "jogo "
       "está fechado."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (geteuid() == 0 && std::string(c.name) == "a read-only file") {
      continue;  // the superuser writes read-only files all the same
    }
    fs::remove_all(toPath(box.path("install")));
    std::string package = makeZip(c.items);
    // The obstacle has to be placed after the folder was cleared and makeZip() recreated it, or it
    // would be wiped out.
    c.arrange();
    Error e = extract(package);
    EXPECT_EQ(e.text, c.message);
    EXPECT_TRUE(exists(package));
  }
}

TEST_F(ExtractTest, OtherCompressionMethodsAreAWriteFailureNotDamage) {
  // A long run of one letter compresses well, so zip has no reason to store the file uncompressed
  // instead.
  box.write("src/system/q4.exe", std::string(100000, 'q'));
  makeDirs(box.path("install"));
  std::string package = box.path("install/client.zip");
  ASSERT_TRUE(sh("zip -q -Z bzip2 -r " + shq(package) + " system", box.path("src")));
  Error e = extract(package);
  // ZIP numbers bzip2 as method 12. The package itself is sound, so it is kept, unlike one with a
  // failed checksum.
  EXPECT_EQ(e.text,
            "Não foi possível gravar system\\q4.exe (método de compressão 12 não suportado). "
            "Verifique o espaço livre e se o jogo está fechado.");
  EXPECT_TRUE(exists(package));
}

TEST_F(ExtractTest, CancellingMidFileDeletesThatFileAndKeepsThePackage) {
  std::string package =
      makeZip({{"system/q4.exe", "exe"}, {"Maps/grande.map", bigContent(5 << 20)}});
  auto ctx = CancelContext::root();
  l.setup().timings.meterGate = std::chrono::milliseconds(0);  // an event after every block
  // Cancelled once the meter has gone past the second block of the big file.
  events.onEvent = [ctx](const std::string& name, const Json& args) {
    // The second argument is the running byte total. The bar is 1 MiB plus the three bytes of
    // q4.exe, so a first mebibyte of the map does not reach it, and with 5 MiB in the file there
    // is plenty left to interrupt.
    if (name == "onInstall" && args[1].get<int64_t>() > (1 << 20) + 3) ctx->cancel();
  };
  Error e = extract(package, ctx);
  EXPECT_TRUE(e.is(ErrorKind::Cancelled)) << e.text;
  EXPECT_TRUE(exists(package));
  EXPECT_FALSE(box.exists("install/Maps/grande.map"));
  // The files that mark a client are written last: a cut extraction never
  // leaves a folder that looks installed.
  EXPECT_FALSE(box.exists("install/system/q4.exe"));
}

}  // namespace
}  // namespace vdh
