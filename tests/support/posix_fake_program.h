#pragma once
// A stand-in program on PATH: a small shell script that records where it ran
// and each argument it got, one per line, then optionally runs more shell.

#include <string>
#include <vector>

#include "support/sandbox.h"

namespace vdh::test {

class FakeProgram {
 public:
  // Puts <sandbox>/bin/<name> first on PATH until destroyed.
  FakeProgram(const Sandbox& box, const std::string& name, const std::string& extraShell = "");
  ~FakeProgram();

  struct Run {
    std::string cwd;
    std::vector<std::string> args;
  };
  // Finished runs so far.
  std::vector<Run> runs() const;
  bool waitForRuns(size_t n) const;
  const std::string& log() const { return log_; }

 private:
  std::string log_;
  std::string oldPath_;
};

// Writes an executable shell script at `path`.
void writeScript(const std::string& path, const std::string& body);

}  // namespace vdh::test
