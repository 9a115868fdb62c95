#pragma once
// The launcher's own copy in a new install folder: the running executable and
// a launcher.ini that keeps the settings but not the folder choices.

#include <string>

#include "base/error.h"
#include "formats/launcher_ini.h"
#include "launcher/session/launcher_paths.h"
#include "ports/platform.h"

namespace vdh {

// The launcher at `paths`, with the settings `s` it runs with. Each file is
// published whole and on the disk, or not at all; a complete Portuguese
// sentence when either could not be.
Error copiarLauncherPara(const Platform& p, const LauncherPaths& paths, const Settings& s,
                         const std::string& targetDir);

}  // namespace vdh
