#pragma once
// The resumable, verified download of the client package.

#include <string>

#include "base/cancel.h"
#include "base/error.h"
#include "formats/manifest.h"
#include "launcher/install/install_context.h"
#include "launcher/install/package_follower.h"

namespace vdh {

// The file that holds the package's bytes while they download.
std::string partialPackagePath(const std::string& package);

// With a follower, it is told of every byte held, and has finished with the
// partial file before that file is checked and renamed.
Error baixarClient(const InstallContext& l, const CancelPtr& ctx, const std::string& package,
                   const ClientPkg& pkg, PackageFollower* follower = nullptr);

}  // namespace vdh
