/*
 * Starts real programs, mostly small shell scripts written into a sandbox folder, and checks what
 * the starter passes to them and reports back. A script leaves its evidence in a file there, and
 * the test polls for that file because start() does not wait for the program to end. runAndWait()
 * is the blocking way and gives the exit code. The game tests put a fake wine in place to see
 * whether a game went through it or ran directly. Environment changes reach the whole test
 * process, so they are undone before the test ends.
 */
#include "platform/linux/process_posix.h"

#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "base/files.h"
#include "support/posix_fake_program.h"

namespace vdh {
namespace {

using test::FakeProgram;
using test::writeScript;

class Process : public test::SandboxTest {
 protected:
  PosixProcessStarter starter;
};

// Children of this process that have ended but were never waited for.
int zombieChildren() {
  int zombies = 0;
  DIR* proc = opendir("/proc");
  while (dirent* e = readdir(proc)) {
    std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
    std::string line;
    // Entries such as /proc/meminfo have no stat file below them, and a process may vanish between
    // the listing and the open; both are skipped here.
    if (!std::getline(stat, line)) continue;
    // The program name stands in parentheses and may itself hold spaces or ')'. After the last ')'
    // the fields are plain: "42 (a) b) Z 7" gives state Z and parent 7.
    auto close = line.rfind(')');
    char state = 0;
    int ppid = 0;
    if (sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == getpid() &&
        state == 'Z') {
      ++zombies;
    }
  }
  closedir(proc);
  return zombies;
}

TEST_F(Process, StartsInTheWorkingFolderWithTheExtraEnvironment) {
  makeDirs(box.path("work"));
  writeScript(box.path("show"), "printf '%s|%s|%s|%s' \"$PWD\" \"$VDH_A\" \"$VDH_B\" \"$1\" > '" +
                                    box.path("out.txt") + "'");
  // Set in the parent, so the first run shows that the child inherits it and the second that an
  // extra entry of the same name wins.
  setenv("VDH_B", "inherited", 1);
  auto r = starter.start({box.path("show"), {"one arg"}, box.path("work"), {{"VDH_A", "x y"}}});
  ASSERT_TRUE(r.ok) << r.error;
  // The shell creates out.txt before printf fills it, so existence alone would let the test read
  // an empty file.
  ASSERT_TRUE(test::waitFor([&] { return box.exists("out.txt") && !box.read("out.txt").empty(); }));
  EXPECT_EQ(box.read("out.txt"), box.path("work") + "|x y|inherited|one arg");

  r = starter.start({box.path("show"), {}, "", {{"VDH_B", "replaced"}}});
  ASSERT_TRUE(r.ok);
  // The first run's output is still in the file, so the wait is for the new text and not for the
  // file.
  ASSERT_TRUE(
      test::waitFor([&] { return box.read("out.txt").find("replaced") != std::string::npos; }));
  unsetenv("VDH_B");
}

TEST_F(Process, FailuresToStartCarryTheSystemText) {
  writeScript(box.path("ok"), "exit 0");
  struct Case {
    const char* name;
    ProcessStart p;
  };
  const Case cases[] = {
      {"missing program", {box.path("absent"), {}, "", {}}},
      {"missing working folder", {box.path("ok"), {}, box.path("no/such/folder"), {}}},
      {"name not on the path", {"vdh-no-such-program-here", {}, "", {}}},
  };
  for (const auto& c : cases) {
    auto r = starter.start(c.p);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_FALSE(r.error.empty()) << c.name;
    // -1 cannot be mistaken for a program's own exit code, which lies between 0 and 255.
    EXPECT_EQ(starter.runAndWait(c.p), -1) << c.name;
  }
}

TEST_F(Process, RunAndWaitGivesTheExitCode) {
  writeScript(box.path("seven"), "exit 7");
  EXPECT_EQ(starter.runAndWait({box.path("seven"), {}, "", {}}), 7);
}

TEST_F(Process, StartedProgramsLeaveNoZombies) {
  writeScript(box.path("quick"), "exit 0");
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(starter.start({box.path("quick"), {}, "", {}}).ok);
  EXPECT_TRUE(test::waitFor([] { return zombieChildren() == 0; }));
  // The count is also 0 while the children are still running. The pause gives them time to end,
  // and the second count then shows whether they were collected.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(zombieChildren(), 0);
}

TEST_F(Process, WindowsGamesRunThroughWineWhenThereIsOne) {
  makeDirs(box.path("client/system"));
  std::string exe = box.path("client/system/q4.exe");
  // The length is given because the text holds null bytes; without it the string would end after
  // three characters.
  box.write("client/system/q4.exe", std::string("MZ\x90\0\3\0\0\0", 8));
  chmod(exe.c_str(), 0755);
  {
    FakeProgram wine(box, "wine");
    auto r = starter.startGame(exe, box.path("client/system"));
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_TRUE(wine.waitForRuns(1));
    EXPECT_EQ(wine.runs()[0].cwd, box.path("client/system"));
    EXPECT_EQ(wine.runs()[0].args, std::vector<std::string>{exe});
  }
  const char* old = std::getenv("PATH");
  // Copied before setenv, which may make the pointer from getenv invalid.
  std::string saved = old ? old : "";
  makeDirs(box.path("empty-bin"));
  setenv("PATH", box.path("empty-bin").c_str(), 1);
  auto r = starter.startGame(exe, box.path("client/system"));
  // Restored before the check, so that a failure cannot leave later tests without their PATH.
  setenv("PATH", saved.c_str(), 1);
  EXPECT_FALSE(r.ok) << "a Windows executable cannot run by itself";
}

TEST_F(Process, OtherGamesRunDirectlyInTheirFolder) {
  // A wine that could be run is present, so its empty list of runs at the end shows that it was
  // passed over.
  FakeProgram wine(box, "wine");
  std::string exe = box.path("client/Bin/q4.exe");
  writeScript(exe, "pwd > '" + box.path("ran-in") + "'");
  auto r = starter.startGame(exe, box.path("client/Bin"));
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_TRUE(test::waitFor([&] { return !box.read("ran-in").empty(); }));
  EXPECT_EQ(box.read("ran-in"), box.path("client/Bin") + "\n");
  EXPECT_TRUE(wine.runs().empty());
}

// Downloaded and extracted client files carry no execute bit.
TEST_F(Process, AGameArrivedWithoutTheExecuteBitStillStarts) {
  std::string exe = box.path("client/system/q4.exe");
  writeScript(exe, "pwd > '" + box.path("ran-in") + "'");
  // Takes the execute bit away again, so the start below depends on the starter coping without it.
  chmod(exe.c_str(), 0644);
  auto r = starter.startGame(exe, box.path("client/system"));
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_TRUE(test::waitFor([&] { return !box.read("ran-in").empty(); }));
  EXPECT_EQ(box.read("ran-in"), box.path("client/system") + "\n");
}

}  // namespace
}  // namespace vdh
