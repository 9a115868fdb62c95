// A self-update swaps the running build for the new one: the new build's data
// reaches the disk before any name changes, and on POSIX the executable's name
// holds a whole build at every moment. No test can stop the launcher at every
// instant, so strace records the calls of a swap and the test replays them.

#include "launcher/update/self_update.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <vector>

#include "base/files.h"
#include "support/posix_shell.h"
#include "support/sandbox.h"

namespace vdh {
namespace {

const char* const kOldBuild = "#!/bin/sh\necho antigo\n";
const char* const kNewBuild = "#!/bin/sh\necho novo\n";

// Runs only inside the traced child started below.
TEST(SelfUpdateSwap, TracedSwap) {
  const char* executable = std::getenv("VDH_TRACED_EXECUTABLE");
  if (!executable) GTEST_SKIP() << "run by FlushesTheNewBuildThenRenamesItOverTheRunningOne";
  ASSERT_TRUE(swapInFreshBuild(executable).ok());
}

// The calls that succeeded on names in `folder`, in order, with names
// relative to it ("." for the folder itself) and the file each fsync flushed.
std::vector<std::string> stepsIn(const std::string& trace, const std::string& folder) {
  auto name = [&folder](const std::string& path) -> std::string {
    if (path == folder) return ".";
    if (path.rfind(folder + "/", 0) == 0) return path.substr(folder.size() + 1);
    return "";
  };
  std::vector<std::string> steps;
  std::map<std::string, std::string> opened;  // descriptor -> path
  const std::regex open(R"re(openat\(AT_FDCWD, "([^"]+)".*= (\d+)$)re");
  const std::regex sync(R"re(f(?:data)?sync\((\d+)\)\s+= 0$)re");
  const std::regex twoNames(
      R"re(\b(link|rename)(?:at2?)?\((?:AT_FDCWD, )?"([^"]+)", (?:AT_FDCWD, )?"([^"]+)".*= 0$)re");
  const std::regex oneName(R"re(\b(unlink)(?:at)?\((?:AT_FDCWD, )?"([^"]+)".*= 0$)re");
  std::smatch m;
  size_t start = 0;
  while (start < trace.size()) {
    size_t end = trace.find('\n', start);
    if (end == std::string::npos) end = trace.size();
    const std::string line = trace.substr(start, end - start);
    start = end + 1;
    if (std::regex_search(line, m, open)) opened[m[2]] = m[1];
    if (std::regex_search(line, m, sync) && !name(opened[m[1]]).empty()) {
      steps.push_back("fsync " + name(opened[m[1]]));
    } else if (std::regex_search(line, m, twoNames) && !name(m[2]).empty()) {
      steps.push_back(m[1].str() + " " + name(m[2]) + " " + name(m[3]));
    } else if (std::regex_search(line, m, oneName) && !name(m[2]).empty()) {
      steps.push_back("unlink " + name(m[2]));
    }
  }
  return steps;
}

using SelfUpdateSwapTest = test::SandboxTest;

TEST_F(SelfUpdateSwapTest, FlushesTheNewBuildThenRenamesItOverTheRunningOne) {
  if (!test::haveProgram("strace")) GTEST_SKIP() << "strace is not installed";
  const std::string executable = box.write("launcher/Vordhelm-Launcher", kOldBuild);
  box.write("launcher/Vordhelm-Launcher.new", kNewBuild);
  box.write("launcher/Vordhelm-Launcher.old", "left from an earlier update");
  const std::string log = box.path("strace.log");
  // LeakSanitizer stops the process with ptrace at its end, which a traced
  // process cannot do: the traced child of a sanitizer build skips that check.
  ASSERT_TRUE(
      test::sh("ASAN_OPTIONS=detect_leaks=0 VDH_TRACED_EXECUTABLE=" + test::shq(executable) +
               " strace -f -e trace=openat,fsync,fdatasync,link,linkat,rename,renameat,"
               "renameat2,unlink,unlinkat -o " +
               test::shq(log) + " /proc/" + std::to_string(getpid()) +
               "/exe --gtest_filter=SelfUpdateSwap.TracedSwap >/dev/null 2>&1"));
  EXPECT_EQ(box.read("launcher/Vordhelm-Launcher"), kNewBuild);
  EXPECT_EQ(box.read("launcher/Vordhelm-Launcher.old"), kOldBuild);
  EXPECT_FALSE(box.exists("launcher/Vordhelm-Launcher.new"));

  // The executable's name is never renamed away nor removed: the new build
  // takes it in one rename, once its data is on the disk.
  const std::vector<std::string> want{"fsync Vordhelm-Launcher.new", "unlink Vordhelm-Launcher.old",
                                      "link Vordhelm-Launcher Vordhelm-Launcher.old",
                                      "rename Vordhelm-Launcher.new Vordhelm-Launcher", "fsync ."};
  EXPECT_EQ(stepsIn(box.read("strace.log"), box.path("launcher")), want) << box.read("strace.log");
}

// A swap cut between its two renames (Windows) leaves the executable's name
// empty; the next start puts a whole build back under it.
TEST_F(SelfUpdateSwapTest, AStartRepairsASwapCutBetweenItsRenames) {
  struct Case {
    const char* name;
    const char* executable;  // nullptr: absent
    const char* fresh;
    const char* old;
    const char* after;  // the executable afterwards
  };
  const Case cases[] = {
      {"cut after the running build moved aside", nullptr, kNewBuild, kOldBuild, kNewBuild},
      {"only the replaced build left", nullptr, nullptr, kOldBuild, kOldBuild},
      {"a whole swap", kNewBuild, nullptr, kOldBuild, kNewBuild},
      {"a download not yet swapped in", kOldBuild, kNewBuild, nullptr, kOldBuild},
      {"no build at all", nullptr, nullptr, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Sandbox own;
    const std::string executable = own.path("Vordhelm-Launcher.exe");
    if (c.executable) own.write("Vordhelm-Launcher.exe", c.executable);
    if (c.fresh) own.write("Vordhelm-Launcher.exe.new", c.fresh);
    if (c.old) own.write("Vordhelm-Launcher.exe.old", c.old);
    repairInterruptedSwap(executable);
    if (c.after) {
      EXPECT_EQ(own.read("Vordhelm-Launcher.exe"), c.after);
    } else {
      EXPECT_FALSE(own.exists("Vordhelm-Launcher.exe"));
    }
  }
}

}  // namespace
}  // namespace vdh
