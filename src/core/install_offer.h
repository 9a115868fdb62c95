#pragma once
// The install offer sent with onNeedClient.

#include "core/events.h"
#include "core/manifest.h"

namespace vdh {

struct Launcher;

Json infoInstalacao(const Launcher& l, const Manifest* m);

}  // namespace vdh
