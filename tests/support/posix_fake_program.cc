/*
 * Puts a recording shell script ahead of the real programs on PATH and reads its log back as a
 * list of runs. The constructor writes the script and changes PATH for the whole process, and the
 * destructor restores the old value, so nested instances must end in reverse order.
 */
#include "support/posix_fake_program.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/files.h"

namespace vdh::test {

void writeScript(const std::string& path, const std::string& body) {
  makeDirs(parentDir(path));
  std::ofstream(path, std::ios::trunc) << "#!/bin/sh\n" << body << "\n";
  chmod(path.c_str(), 0755);
}

FakeProgram::FakeProgram(const Sandbox& box, const std::string& name, const std::string& extraShell)
    : log_(box.path("bin-log/" + name + ".log")) {
  makeDirs(parentDir(log_));
  // The $(...) strips the final newline and the last printf puts it back, so each record ends in a
  // full "end" line.
  writeScript(box.path("bin/" + name),
              // One write per run, so that runs at the same time never interleave lines.
              "rec=$(printf 'cwd=%s\\n' \"$PWD\"; for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; "
              "done; printf 'end')\nprintf '%s\\n' \"$rec\" >> '" +
                  log_ + "'\n" + extraShell);
  const char* old = std::getenv("PATH");
  oldPath_ = old ? old : "";
  setenv("PATH", (box.path("bin") + ":" + oldPath_).c_str(), 1);
}

FakeProgram::~FakeProgram() {
  setenv("PATH", oldPath_.c_str(), 1);
}

// A run counts only once its "end" line is read.
std::vector<FakeProgram::Run> FakeProgram::runs() const {
  std::vector<Run> out;
  std::ifstream in(log_);
  std::string line;
  Run cur;
  while (std::getline(in, line)) {
    if (line.rfind("cwd=", 0) == 0)
      cur = Run{line.substr(4), {}};
    else if (line.rfind("arg=", 0) == 0)
      cur.args.push_back(line.substr(4));
    else if (line == "end")
      out.push_back(cur);
  }
  return out;
}

bool FakeProgram::waitForRuns(size_t n) const {
  return waitFor([&] { return runs().size() >= n; });
}

}  // namespace vdh::test
