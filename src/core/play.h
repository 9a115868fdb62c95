#pragma once
// Play: language, loading screen, game start, and the launcher closing after it.

#include <string>

namespace vdh {

struct Launcher;

std::string play(Launcher& l);
void sortearTela(Launcher& l);

}  // namespace vdh
