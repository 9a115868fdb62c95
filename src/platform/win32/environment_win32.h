#pragma once
// Process facts read from Windows: environment variables, the executable's path.

#include <string>

#include "ports/platform.h"

namespace vdh::win {

class Win32Environment final : public Environment {
 public:
  // nullopt when unset; an empty value is returned as "".
  std::optional<std::string> get(const std::string& name) const override;
};

// Full path of the running executable; "" when it cannot be determined.
std::string executablePath();

// The folder that holds the launcher's data folder: %LOCALAPPDATA%, or "" so
// that start-up falls back to the executable's folder.
std::string dataRoot(const Environment& env);

}  // namespace vdh::win
