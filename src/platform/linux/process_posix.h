#pragma once
// Starting programs with posix_spawn: no shell, arguments passed as given.

#include <sys/types.h>

#include <string>

#include "ports/process.h"

namespace vdh {

// Spawns the program; its pid, or -1 with `error` set to the system's text.
pid_t spawnProgram(const ProcessStart& p, std::string& error);
// Starts without waiting; a background thread reaps the child so none is left a zombie.
StartResult spawnDetached(const ProcessStart& p);
// The full path of `name` on PATH, or "" when there is none.
std::string findOnPath(const std::string& name);
// Whether the file begins with the "MZ" signature of a Windows executable.
bool isWindowsExecutable(const std::string& path);

class PosixProcessStarter final : public ProcessStarter {
 public:
  StartResult start(const ProcessStart& p) override;
  StartResult startGame(const std::string& exe, const std::string& workDir) override;
  // Linux never asks for elevation, so this is an ordinary start.
  StartResult startElevated(const std::string& exe, const std::string& workDir) override;
  int runAndWait(const ProcessStart& p) override;
};

}  // namespace vdh
