/*
 * Checks that Win32Desktop makes the shortcut and opens addresses by starting the right program
 * with the right arguments. Copies of the probe, named powershell.exe and rundll32.exe, come first
 * on PATH, and the tests compare the probe's report, its exit code and the link file with what the
 * desktop code returns. The link is made in the user's real Desktop folder.
 */
#include <windows.h>
// windows.h first: the shell headers rely on its types.
#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "platform/win32/desktop_win32.h"
#include "platform/win32/win_test_util.h"
#include "support/sandbox.h"

namespace vdh::win {
namespace {

std::string desktopFolder() {
  wchar_t* p = nullptr;
  std::string out;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &p))) out = narrow(p);
  // Freed on failure too, as SHGetKnownFolderPath asks of its callers; a null pointer is accepted.
  CoTaskMemFree(p);
  return out;
}

// The real PowerShell and rundll32 cannot run here; the probe stands in for
// them under their names, first on PATH, and reports what it was given.
class Shell : public test::SandboxTest {
 protected:
  void SetUp() override {
    const std::string bin = box.path("bin");
    makeDirs(bin);
    for (const char* name : {"powershell.exe", "rundll32.exe"}) {
      ASSERT_TRUE(
          CopyFileW(widen(test::probePath()).c_str(), widen(bin + "\\" + name).c_str(), FALSE));
    }
    env.set("PATH", bin + ";" + Win32Environment().value("PATH"));
    env.set("VDH_PROBE_OUT", box.path("report.txt"));
    env.set("VDH_PROBE_EXIT", std::nullopt);
    env.set("VDH_PROBE_NO_LINK", std::nullopt);
    env.set("VDH_LNK", "inherited values must lose");
    desktop = desktopFolder();
    ASSERT_FALSE(desktop.empty());
    link = desktop + "\\Q4 Vord Helm.lnk";
    if (exists(link)) GTEST_SKIP() << "a real shortcut is on this Desktop; leaving it alone";
  }
  void TearDown() override {
    if (!link.empty()) removeFile(link);
  }

  test::ScopedEnv env;
  Win32Desktop shell;
  std::string desktop;
  std::string link;
};

TEST_F(Shell, ShortcutPathsTravelOnlyInTheEnvironment) {
  // The apostrophe, the double quotes and the spaces would each need escaping inside a PowerShell
  // command. The script is therefore a constant text that reads $env: variables. The folder is not
  // created, since the probe only repeats its name.
  const std::string dir = box.path("Jogos D'Ávila \"Q4\" Ωmega");
  const std::string exe = dir + "\\Vordhelm-Launcher.exe";
  ASSERT_TRUE(shell.createShortcut(exe, dir));
  const std::string expected =
      "arg=-NoProfile\narg=-NonInteractive\narg=-ExecutionPolicy\narg=Bypass\narg=-Command\n"
      "arg=$s=(New-Object -ComObject WScript.Shell).CreateShortcut($env:VDH_LNK);"
      "$s.TargetPath=$env:VDH_EXE;$s.WorkingDirectory=$env:VDH_DIR;"
      "$s.IconLocation=$env:VDH_EXE+',0';$s.Description='Q4 Vord Helm';$s.Save()\n";
  // Can be read without waiting, because createShortcut() needs the program's exit code and so
  // returns after it has ended.
  const std::string out = box.read("report.txt");
  EXPECT_EQ(out.substr(0, expected.size()), expected);
  EXPECT_NE(out.find("VDH_LNK=" + link + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("VDH_EXE=" + exe + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("VDH_DIR=" + dir + "\n"), std::string::npos) << out;
  EXPECT_TRUE(exists(link));
}

TEST_F(Shell, ShortcutFailsOnExitCodeOrMissingFile) {
  env.set("VDH_PROBE_EXIT", "1");
  EXPECT_FALSE(shell.createShortcut("C:\\x\\a.exe", "C:\\x")) << "a non-zero exit code";
  // With exit code 1 the probe still makes the link, so it has to go before the second half, where
  // the code is 0 and only the file is missing.
  removeFile(link);
  env.set("VDH_PROBE_EXIT", "0");
  env.set("VDH_PROBE_NO_LINK", "1");
  EXPECT_FALSE(shell.createShortcut("C:\\x\\a.exe", "C:\\x")) << "no shortcut file afterwards";
}

TEST_F(Shell, ShortcutWithoutPowerShellIsFalse) {
  // With this as the whole of PATH, the probe's copies in "bin" are no longer found.
  env.set("PATH", box.path("empty"));
  EXPECT_FALSE(shell.createShortcut("C:\\x\\a.exe", "C:\\x"));
}

TEST_F(Shell, OpenUrlHandsTheAddressToTheUrlHandler) {
  EXPECT_EQ(shell.openUrl("https://q4.example/noticias?id=1&x=ã"), "");
  const std::string out = test::waitForProbeReport(box);
  // Cut where the folder line begins, so the arguments compare exactly: there are two, with "&"
  // and "ã" unchanged.
  EXPECT_EQ(out.substr(0, out.find("cwd=")),
            "arg=url.dll,FileProtocolHandler\narg=https://q4.example/noticias?id=1&x=ã\n");

  env.set("PATH", box.path("empty"));
  EXPECT_NE(shell.openUrl("https://q4.example/"), "") << "the failure's text when it cannot start";
}

}  // namespace
}  // namespace vdh::win
