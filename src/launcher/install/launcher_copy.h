#pragma once
// The launcher's own copy in a new install folder: the running executable and
// a launcher.ini that keeps the settings but not the folder choices.

#include <string>

#include "base/error.h"

namespace vdh {

struct Launcher;

// Each file is published whole and on the disk, or not at all; a complete
// Portuguese sentence when either could not be.
Error copiarLauncherPara(Launcher& l, const std::string& targetDir);

}  // namespace vdh
