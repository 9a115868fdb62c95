/*
 * Starts programs through posix_spawnp and collects their exit status. Every start goes through
 * spawnProgram: spawnDetached leaves the waiting to a background thread and returns at once, while
 * runAndWait blocks and returns the exit code. startGame first decides whether a file runs through
 * wine or directly, and in the direct case gives it the execute bit beforehand.
 */
#include "platform/linux/process_posix.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "base/detached_thread.h"

extern char** environ;

namespace vdh {

namespace {

// Copies the parent's environment without the names that extraEnv sets, then appends those.
// Dropping the old entry matters because a lookup normally finds the first match: A=1 with an
// extra A=2 must leave only A=2.
std::vector<std::string> environmentWith(const ProcessStart& p) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& [k, v] : p.extraEnv) replaced = replaced || k == name;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [k, v] : p.extraEnv) env.push_back(k + "=" + v);
  return env;
}

// The result points into `items`, so those strings must stay alive and unchanged until the spawn
// call returns. The closing null marks the end of the list.
std::vector<char*> pointers(std::vector<std::string>& items) {
  std::vector<char*> out;
  for (auto& s : items) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

int waitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // A signal can interrupt the wait while the child still runs, so only other errors give up.
    if (errno != EINTR) return -1;
  }
  // A child killed by a signal has no exit code and gives -1, the same as a failed wait.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

pid_t spawnProgram(const ProcessStart& p, std::string& error) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The directory changes in the child only; the launcher's own stays as it is.
  if (!p.workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, p.workDir.c_str());
  std::vector<std::string> argv{p.program};
  argv.insert(argv.end(), p.args.begin(), p.args.end());
  auto env = environmentWith(p);
  auto argvPtrs = pointers(argv);
  auto envPtrs = pointers(env);
  pid_t pid = -1;
  int rc =
      posix_spawnp(&pid, p.program.c_str(), &actions, nullptr, argvPtrs.data(), envPtrs.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, so the text comes from rc and not from errno.
  if (rc != 0) {
    error = std::strerror(rc);
    return -1;
  }
  return pid;
}

StartResult spawnDetached(const ProcessStart& p) {
  StartResult r;
  pid_t pid = spawnProgram(p, r.error);
  if (pid < 0) return r;
  // The pid is captured by value because the thread can outlive this call.
  runDetached([pid] { waitFor(pid); });
  r.ok = true;
  return r;
}

std::string findOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return "";
  std::string dirs = path;
  size_t start = 0;
  // The bound is inclusive so that an empty last entry counts: in "/bin:" the second pass starts
  // at 5, equal to the size, and searches the current directory.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    struct stat st {};
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return "";
}

bool isWindowsExecutable(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char magic[2] = {};
  return in.read(magic, 2) && magic[0] == 'M' && magic[1] == 'Z';
}

StartResult PosixProcessStarter::start(const ProcessStart& p) {
  return spawnDetached(p);
}

// Client files arrive through downloads and the package, which carry no
// execute bit; the game's own executable has to be runnable all the same.
static void makeRunnable(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(path.c_str(), X_OK) == 0) {
    return;
  }
  mode_t mode = st.st_mode | S_IXUSR;
  // Group and others gain execute only where they can already read: 0644 becomes 0755, 0640
  // becomes 0750.
  if (st.st_mode & S_IRGRP) mode |= S_IXGRP;
  if (st.st_mode & S_IROTH) mode |= S_IXOTH;
  chmod(path.c_str(), mode);
}

StartResult PosixProcessStarter::startGame(const std::string& exe, const std::string& workDir) {
  if (isWindowsExecutable(exe)) {
    // With no wine on PATH the file is started directly, which works where the system has a
    // handler registered for such executables.
    if (std::string wine = findOnPath("wine"); !wine.empty()) {
      return spawnDetached({wine, {exe}, workDir, {}});
    }
  }
  makeRunnable(exe);
  return spawnDetached({exe, {}, workDir, {}});
}

StartResult PosixProcessStarter::startElevated(const std::string& exe, const std::string& workDir) {
  return startGame(exe, workDir);
}

int PosixProcessStarter::runAndWait(const ProcessStart& p) {
  std::string error;
  pid_t pid = spawnProgram(p, error);
  if (pid < 0) return -1;
  return waitFor(pid);
}

}  // namespace vdh
