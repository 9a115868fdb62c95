#pragma once
// The install offer sent with onNeedClient.

#include "base/json.h"
#include "formats/manifest.h"
#include "launcher/update/update_context.h"

namespace vdh {

Json infoInstalacao(const UpdateContext& l, const Manifest* m);

}  // namespace vdh
