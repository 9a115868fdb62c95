#pragma once
// The update run: manifest, news, self-update, verification, downloads.

#include <string>

#include "formats/manifest.h"
#include "launcher/update/update_context.h"

namespace vdh {

// Runs on the calling thread to its end.
void update(const UpdateContext& l, bool full);
// Starts `update` on a new background task and returns at once.
void startUpdate(const UpdateContext& l, bool full);

}  // namespace vdh
