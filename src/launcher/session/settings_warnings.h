#pragma once
// Where the launcher says which of launcher.ini's values it refused: the one
// place that decides where those sentences go (standard error).

#include <string>
#include <vector>

namespace vdh {

void reportSettingsWarnings(const std::vector<std::string>& warnings);

}  // namespace vdh
