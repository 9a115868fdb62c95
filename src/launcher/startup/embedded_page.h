#pragma once
// The launcher's page (the ui/ folder) as compiled into the executable.

#include "base/embedded_files.h"

namespace vdh {

// Sorted by path. Defined by the build-generated library vdh_ui; the data lives
// as long as the process.
const EmbeddedFiles& embeddedUi();

}  // namespace vdh
