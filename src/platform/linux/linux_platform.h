#pragma once
// The Linux build's bundle of OS facilities, owning each of them.

#include <memory>
#include <string>

#include "platform/linux/desktop_linux.h"
#include "platform/linux/process_posix.h"
#include "platform/platform.h"

namespace vdh {

class LinuxEnvironment final : public Environment {
 public:
  std::optional<std::string> get(const std::string& name) const override;
};

// Full path of the running executable (/proc/self/exe), "" when unknown.
std::string linuxExePath();
// LOCALAPPDATA when set and non-empty (tests point it at a temp folder), else
// XDG_DATA_HOME, else ~/.local/share, else "".
std::string linuxDataRoot(const Environment& env);

class LinuxPlatform {
 public:
  LinuxPlatform();
  Platform& platform() { return platform_; }

 private:
  LinuxEnvironment env_;
  SystemClock clock_;
  LinuxDesktop desktop_;
  PosixProcessStarter process_;
  Platform platform_;
};

}  // namespace vdh
