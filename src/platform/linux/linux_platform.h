#pragma once
// The Linux build's bundle of OS facilities (osPlatform) and the facts it is made of.

#include <memory>
#include <string>

#include "ports/platform.h"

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
// The distribution's name (os-release) with the kernel's release and machine.
std::string linuxOsName();

}  // namespace vdh
