#pragma once
// The loading screen: one package of the pool, drawn at random, becomes the
// live one before each game start.

namespace vdh {

struct Launcher;

void sortearTela(Launcher& l);

}  // namespace vdh
