#pragma once
// launcher.ini: read once at start-up; copied into a new install folder.

#include <string>

namespace vdh {

struct Launcher;

void readIni(Launcher& l, const std::string& path);
void copiarLauncherPara(Launcher& l, const std::string& targetDir);

}  // namespace vdh
