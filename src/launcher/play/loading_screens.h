#pragma once
// The loading screen: one package of the pool, drawn at random, becomes the
// live one before each game start.

#include <string>

#include "formats/launcher_ini.h"
#include "ports/platform.h"

namespace vdh {

// From the pool launcher.ini names in the client folder `clientDir`, drawn by `clock`.
void sortearTela(const Settings& s, const std::string& clientDir, const Clock& clock);

}  // namespace vdh
