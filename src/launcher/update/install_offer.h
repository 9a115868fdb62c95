#pragma once
// The install offer sent with onNeedClient.

#include "base/json.h"
#include "formats/manifest.h"

namespace vdh {

struct Launcher;

Json infoInstalacao(const Launcher& l, const Manifest* m);

}  // namespace vdh
