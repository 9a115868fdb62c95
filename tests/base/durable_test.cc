// A published file must survive a power cut: its data reaches the disk before
// the rename that publishes it, and the folder's entry after. No test can cut
// the power, so strace watches the system calls of a publish instead.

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

// Runs only inside the traced child started below.
TEST(DurableRename, TracedPublish) {
  const char* target = std::getenv("VDH_TRACED_TARGET");
  if (!target) GTEST_SKIP() << "run by PublishingFlushesTheFileThenTheFolder";
  ASSERT_TRUE(writeFileAtomic(target, "conteúdo novo").ok());
}

using DurableRenameTest = test::SandboxTest;

TEST_F(DurableRenameTest, PublishingFlushesTheFileThenTheFolder) {
  if (!test::sh("command -v strace >/dev/null")) GTEST_SKIP() << "strace is not installed";
  const std::string target = box.write("dados/launcher.json", "antigo");
  const std::string log = box.path("strace.log");
  // LeakSanitizer stops the process with ptrace at its end, which a traced
  // process cannot do: the traced child of a sanitizer build skips that check.
  ASSERT_TRUE(test::sh("ASAN_OPTIONS=detect_leaks=0 VDH_TRACED_TARGET=" + test::shq(target) +
                       " strace -f -e trace=openat,fsync,rename,renameat,renameat2 -o " +
                       test::shq(log) + " /proc/" + std::to_string(getpid()) +
                       "/exe --gtest_filter=DurableRename.TracedPublish >/dev/null 2>&1"));
  EXPECT_EQ(box.read("dados/launcher.json"), "conteúdo novo");

  // The calls that touch the target, in order, with the file each fsync flushed.
  std::string trace = box.read("strace.log");
  std::vector<std::string> steps;
  std::map<std::string, std::string> opened;  // descriptor -> path
  std::regex open(R"re(openat\(AT_FDCWD, "([^"]+)".*= (\d+))re");
  std::regex sync(R"re(fsync\((\d+)\)\s+= 0)re");
  std::regex rename(R"re(rename(?:at2?)?\(.*"([^"]+)", .*"([^"]+)".*= 0)re");
  std::smatch m;
  size_t start = 0;
  while (start < trace.size()) {
    size_t end = trace.find('\n', start);
    std::string line =
        trace.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? trace.size() : end + 1;
    if (std::regex_search(line, m, open)) opened[m[2]] = m[1];
    if (std::regex_search(line, m, sync)) steps.push_back("fsync " + opened[m[1]]);
    if (std::regex_search(line, m, rename) && m[2] == target) steps.push_back("rename");
  }
  const std::vector<std::string> want{"fsync " + target + ".tmp", "rename",
                                      "fsync " + parentDir(target)};
  EXPECT_EQ(steps, want) << trace;
}

}  // namespace
}  // namespace vdh
