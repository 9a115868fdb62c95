#pragma once
// The client package into the install folder: downloaded unless it is already
// whole, unpacked meanwhile, then installed. A package already whole is checked
// against its SHA-256 like any bytes held. What was unpacked ahead waits in the
// staging folder and becomes the client only once the package's SHA-256 has
// matched.

#include <string>

#include "base/cancel.h"
#include "base/error.h"
#include "formats/manifest.h"
#include "launcher/install/install_context.h"

namespace vdh {

// `pacote` is the package's file in `folder`.
Error downloadAndInstall(const InstallContext& l, const CancelPtr& ctx, const std::string& folder,
                         const std::string& pacote, const ClientPkg& pkg);

}  // namespace vdh
