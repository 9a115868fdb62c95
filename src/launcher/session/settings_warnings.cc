#include "launcher/session/settings_warnings.h"

#include <iostream>

namespace vdh {

void reportSettingsWarnings(const std::vector<std::string>& warnings) {
  for (const auto& warning : warnings) std::cerr << warning << std::endl;
}

}  // namespace vdh
