/*
 * Prints each warning to standard error and, unless the log is null, queues it there.
 */
#include "launcher/session/settings_warnings.h"

#include <iostream>

namespace vdh {

void reportSettingsWarnings(const std::vector<std::string>& warnings, LauncherLog* log) {
  for (const auto& warning : warnings) {
    std::cerr << warning << std::endl;
    if (log) log->write(warning);
  }
}

}  // namespace vdh
