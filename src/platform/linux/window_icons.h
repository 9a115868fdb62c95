#pragma once
// The window's icon images (PNG, 256/64/48/32/16 px) from assets/icon, compiled in
// by the build-generated library vdh_icons.

#include "base/embedded_files.h"

namespace vdh {

const EmbeddedFiles& embeddedIcons();

}  // namespace vdh
