#pragma once
// Start-up and shutdown of the launcher process: everything from the
// executable's own path to the end of the window's message loop.

#include "ports/platform.h"

namespace vdh {

// Runs the launcher with the given OS facilities. Returns 0 after the message
// loop has ended, 1 after a start-up failure (whose message has been shown).
// Background tasks may still run when it returns; the caller ends the process
// without waiting for them.
int runLauncher(Platform& p);

}  // namespace vdh
