#pragma once
// Starting programs without waiting for them.

#include <string>
#include <vector>

namespace vdh {

struct ProcessStart {
  std::string program;  // full path, or a name searched on the executable path
  std::vector<std::string> args;
  std::string workDir;                                        // empty: inherit
  std::vector<std::pair<std::string, std::string>> extraEnv;  // appended, winning over inherited
};

struct StartResult {
  bool ok = false;
  bool needsElevation = false;  // Windows error 740
  std::string error;
};

class ProcessStarter {
 public:
  virtual ~ProcessStarter() = default;
  virtual StartResult start(const ProcessStart& p) = 0;
  // Starts the game executable: on Linux a Windows executable runs through wine.
  virtual StartResult startGame(const std::string& exe, const std::string& workDir) = 0;
  // The elevated start ("runas"); ok is false with the system's text on failure.
  virtual StartResult startElevated(const std::string& exe, const std::string& workDir) = 0;
  // Runs a program to its end; the exit code, or -1 when it could not start.
  virtual int runAndWait(const ProcessStart& p) = 0;
};

}  // namespace vdh
