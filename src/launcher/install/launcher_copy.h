#pragma once
// The launcher's own copy in a new install folder: the running executable and
// a launcher.ini that keeps the settings but not the folder choices.

#include <string>

namespace vdh {

struct Launcher;

void copiarLauncherPara(Launcher& l, const std::string& targetDir);

}  // namespace vdh
