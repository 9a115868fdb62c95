#pragma once
// Where the launcher says which of launcher.ini's values it refused: the one
// place that decides where those sentences go (standard error and the log).

#include <string>
#include <vector>

#include "launcher/session/launcher_log.h"

namespace vdh {

void reportSettingsWarnings(const std::vector<std::string>& warnings, LauncherLog* log);

}  // namespace vdh
