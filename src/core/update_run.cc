#include "core/update_run.h"

#include "core/launcher.h"

namespace vdh {

// Placeholder until the update engine lands.
void update(Launcher&, bool) {}
void startUpdate(Launcher&, bool) {}

}  // namespace vdh
