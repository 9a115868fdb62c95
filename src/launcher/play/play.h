#pragma once
// Play: language, loading screen, game start, and the launcher closing after it.

#include <string>

#include "launcher/play/play_context.h"

namespace vdh {

std::string play(const PlayContext& l);

}  // namespace vdh
