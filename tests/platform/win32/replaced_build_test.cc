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

class ReplacedBuild : public test::SandboxTest {};

TEST_F(ReplacedBuild, IsRemovedOnceItHasEnded) {
  const std::string exe = box.path("Vordhelm-Launcher.exe");
  const std::string old = exe + ".old";
  ASSERT_TRUE(CopyFileW(widen(test::probePath()).c_str(), widen(old).c_str(), FALSE));
  test::ScopedEnv env;
  env.set("VDH_PROBE_OUT", box.path("report.txt"));
  env.set("VDH_PROBE_WAIT_MS", "1500");
  ASSERT_TRUE(Win32ProcessStarter().start({old, {}, "", {}}).ok);
  test::waitForProbeReport(box);

  removeReplacedBuild(exe, 20s);
  EXPECT_TRUE(exists(old)) << "Windows refuses to delete a program that runs";
  EXPECT_TRUE(test::waitFor([&] { return !exists(old); }, 15s))
      << "removed once the old build has ended";
}

}  // namespace
}  // namespace vdh::win
