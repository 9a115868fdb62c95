#pragma once
// The Windows build's bundle of facilities, alive for the whole process.

#include "platform/platform.h"

namespace vdh::win {

// Fills the bundle with the Windows facilities; they live as long as the process.
Platform makeWin32Platform();

}  // namespace vdh::win
