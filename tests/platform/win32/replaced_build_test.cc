// A new build removes the build it replaced, which Windows keeps while that
// build is still ending.
#include <gtest/gtest.h>

#include "base/files.h"
#include "launcher/update/self_update.h"
#include "platform/win32/process_win32.h"
#include "platform/win32/win_test_util.h"
#include "support/sandbox.h"

namespace vdh::win {
namespace {

using namespace std::chrono_literals;

// The tests run copies of the probe from the sandbox under the launcher's names, so that Windows
// really holds the file of a running program.
class ReplacedBuild : public test::SandboxTest {};

TEST_F(ReplacedBuild, IsRemovedOnceItHasEnded) {
  const std::string exe = box.path("Vordhelm-Launcher.exe");
  const std::string old = exe + ".old";
  ASSERT_TRUE(CopyFileW(widen(test::probePath()).c_str(), widen(old).c_str(), FALSE));
  test::ScopedEnv env;
  env.set("VDH_PROBE_OUT", box.path("report.txt"));
  // Keeps the old build alive for 1.5 seconds, long enough for the first check to find its file
  // still in place.
  env.set("VDH_PROBE_WAIT_MS", "1500");
  ASSERT_TRUE(Win32ProcessStarter().start({old, {}, "", {}}).ok);
  // start() does not wait, so the report is the proof that the old build is running before its
  // removal is tried.
  test::waitForProbeReport(box);

  // The call must come back while the probe still runs and leave the removal to go on by itself:
  // the file is there right afterwards and gone later.
  removeReplacedBuild(exe, 20s);
  EXPECT_TRUE(exists(old)) << "Windows refuses to delete a program that runs";
  EXPECT_TRUE(test::waitFor([&] { return !exists(old); }, 15s))
      << "removed once the old build has ended";
}

// Windows refuses to replace a running program, so the running build moves
// aside and the fresh one takes its name at once.
TEST_F(ReplacedBuild, ARunningBuildGivesItsNameToTheFreshOne) {
  const std::string exe = box.path("Vordhelm-Launcher.exe");
  ASSERT_TRUE(CopyFileW(widen(test::probePath()).c_str(), widen(exe).c_str(), FALSE));
  // Taken before the swap, to show later that the ".old" file is the program that was running and
  // not one of the short texts.
  const auto probeSize = statFile(exe).value.size;
  test::ScopedEnv env;
  env.set("VDH_PROBE_OUT", box.path("report.txt"));
  env.set("VDH_PROBE_WAIT_MS", "1500");
  ASSERT_TRUE(Win32ProcessStarter().start({exe, {}, "", {}}).ok);
  test::waitForProbeReport(box);

  box.write("other.bin", "not the running build");
  EXPECT_TRUE(renameFile(box.path("other.bin"), exe).failed())
      << "a rename cannot replace a running program";
  box.write("Vordhelm-Launcher.exe.new", "the fresh build");
  ASSERT_TRUE(swapInFreshBuild(exe).ok());
  EXPECT_EQ(box.read("Vordhelm-Launcher.exe"), "the fresh build");
  EXPECT_EQ(statFile(exe + ".old").value.size, probeSize);
  EXPECT_FALSE(exists(exe + ".new"));
  // The removal is itself the condition: it is refused while the probe runs and succeeds after its
  // 1.5 seconds.
  EXPECT_TRUE(test::waitFor([&] { return removeFile(exe + ".old"); }, 15s));
}

TEST_F(ReplacedBuild, AStartPutsTheFreshBuildBackAfterACutSwap) {
  const std::string exe = box.path("Vordhelm-Launcher.exe");
  // The state of a swap cut halfway: ".old" and ".new" exist, but nothing has the launcher's own
  // name. The repair must go forward to the fresh build, not back to the replaced one.
  box.write("Vordhelm-Launcher.exe.old", "the replaced build");
  box.write("Vordhelm-Launcher.exe.new", "the fresh build");
  repairInterruptedSwap(exe);
  EXPECT_EQ(box.read("Vordhelm-Launcher.exe"), "the fresh build");
  EXPECT_FALSE(exists(exe + ".new"));
}

}  // namespace
}  // namespace vdh::win
