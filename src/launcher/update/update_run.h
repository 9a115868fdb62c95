#pragma once
// The update run: manifest, news, self-update, verification, downloads.

#include <string>

#include "formats/manifest.h"

namespace vdh {

struct Launcher;

// Runs on the calling thread to its end.
void update(Launcher& l, bool full);
// Starts `update` on a new background task and returns at once.
void startUpdate(Launcher& l, bool full);

}  // namespace vdh
