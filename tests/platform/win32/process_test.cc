/*
 * Runs a probe program through Win32ProcessStarter and checks, from the report it writes, which
 * arguments, folder and environment reached it. The fixture passes the report's path and the exit
 * code through environment variables that the child inherits. runAndWait() returns once the probe
 * has ended, so its report can be read at once, while startGame() does not wait and needs
 * waitForProbeReport().
 */
#include <gtest/gtest.h>

#include "base/files.h"
#include "platform/win32/process_win32.h"
#include "platform/win32/spawn.h"
#include "platform/win32/win_test_util.h"
#include "support/sandbox.h"

namespace vdh::win {
namespace {

class Process : public test::SandboxTest {
 protected:
  void SetUp() override {
    report = box.path("report.txt");
    env.set("VDH_PROBE_OUT", report);
    env.set("VDH_PROBE_EXIT", std::nullopt);
  }
  std::string lines() { return box.read("report.txt"); }

  test::ScopedEnv env;
  std::string report;
  Win32ProcessStarter starter;
};

TEST_F(Process, ArgumentsReachTheProgramUnchanged) {
  // These break a naively joined command line: an empty argument vanishes unless it is quoted, and
  // a backslash before the closing quote would escape that quote, so "C:\Program Files\x\" needs
  // its last one doubled.
  const std::vector<std::string> args = {"plain",       "",
                                         "with space",  "quote\"inside",
                                         "trailing\\",  "C:\\Program Files\\x\\",
                                         "ação Привет", "$s=(New-Object).X('a,0');$s.Save()"};
  ProcessStart p{test::probePath(), args, "", {}};
  ASSERT_EQ(starter.runAndWait(p), 0);
  std::string expected;
  for (const auto& a : args) expected += "arg=" + a + "\n";
  EXPECT_EQ(lines().substr(0, expected.size()), expected);
}

TEST_F(Process, WorkingFolderAndAppendedEnvironmentWin) {
  env.set("VDH_PROBE_A", "inherited");
  const std::string dir = box.path("Jogo D'Ávila");
  makeDirs(dir);
  // The appended name differs from the inherited one only in case and must still replace it, as
  // Windows ignores case in these names.
  ProcessStart p{test::probePath(), {}, dir, {{"vdh_probe_a", "appended"}, {"VDH_DIR", "Ñ"}}};
  ASSERT_EQ(starter.runAndWait(p), 0);
  const std::string out = lines();
  EXPECT_NE(out.find("cwd=" + dir + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("VDH_PROBE_A=appended\n"), std::string::npos) << out;
  EXPECT_NE(out.find("VDH_DIR=Ñ\n"), std::string::npos) << out;
}

TEST_F(Process, ExitCodesAndFailuresToStart) {
  env.set("VDH_PROBE_EXIT", "7");
  EXPECT_EQ(starter.runAndWait({test::probePath(), {}, "", {}}), 7);
  // -1 is the starter's own answer when nothing ran, for a full path as well as for a bare name.
  EXPECT_EQ(starter.runAndWait({box.path("missing.exe"), {}, "", {}}), -1);
  EXPECT_EQ(starter.runAndWait({"vdh-no-such-program", {}, "", {}}), -1);

  const StartResult missing = starter.startGame(box.path("system/q4.exe"), box.path("system"));
  EXPECT_FALSE(missing.ok);
  EXPECT_FALSE(missing.needsElevation);
  EXPECT_FALSE(missing.error.empty());
}

TEST_F(Process, StartGameRunsInItsFolderWithoutWaiting) {
  const std::string sys = box.path("Bin");
  makeDirs(sys);
  const StartResult r = starter.startGame(test::probePath(), sys);
  ASSERT_TRUE(r.ok) << r.error;
  const std::string out = test::waitForProbeReport(box);
  EXPECT_NE(out.find("cwd=" + sys + "\n"), std::string::npos) << out;
}

TEST_F(Process, BareNamesAreSearchedOnPathOnly) {
  const std::string bin = box.path("bin");
  makeDirs(bin);
  ASSERT_TRUE(
      CopyFileW(widen(test::probePath()).c_str(), widen(bin + "\\vdhprobe.exe").c_str(), FALSE));
  EXPECT_EQ(findProgram("vdhprobe"), L"") << "not on PATH yet";
  env.set("PATH", bin + ";" + Win32Environment().value("PATH"));
  EXPECT_EQ(narrow(findProgram("vdhprobe")), bin + "\\vdhprobe.exe") << "PATHEXT supplies .exe";
  // A name that has its extension gets none added and keeps the caller's spelling, although the
  // file on disk is in lower case.
  EXPECT_EQ(narrow(findProgram("VDHPROBE.EXE")), bin + "\\VDHPROBE.EXE");
  EXPECT_EQ(narrow(findProgram("C:\\x\\y.exe")), "C:\\x\\y.exe") << "paths are used as given";
}

}  // namespace
}  // namespace vdh::win
