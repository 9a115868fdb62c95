#pragma once
// Play: language, loading screen, game start, and the launcher closing after it.

#include <string>

namespace vdh {

struct Launcher;

std::string play(Launcher& l);

}  // namespace vdh
