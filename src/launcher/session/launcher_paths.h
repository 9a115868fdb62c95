#pragma once
// The launcher process's own paths, which start-up finds.

#include <string>

namespace vdh {

struct LauncherPaths {
  std::string exePath;  // the running executable, "" when unknown
  std::string exeDir;   // its folder, which holds launcher.ini
  std::string dataDir;  // the data folder, "" before start-up found it
};

}  // namespace vdh
