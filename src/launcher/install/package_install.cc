/*
 * Downloads the package while a follower unpacks it, then hands the staged entries to the
 * extraction. The staging folder is cleared before and after, and a failed download drops it
 * through the follower.
 */
#include "launcher/install/package_install.h"

#include "base/files.h"
#include "launcher/install/extract.h"
#include "launcher/install/package_download.h"
#include "launcher/install/package_follower.h"

namespace vdh {

Error downloadAndInstall(const InstallContext& l, const CancelPtr& ctx, const std::string& folder,
                         const std::string& pacote, const ClientPkg& pkg) {
  const std::string staging = stagingFolderOf(folder);
  removeTree(staging);
  StagedEntries staged;
  {
    PackageFollower follower(ctx, partialPackagePath(pacote), staging);
    Error e = baixarClient(l, ctx, pacote, pkg, &follower);
    // A cancel that came after the last byte is caught here, before extraction starts.
    if (e.ok() && ctx->cancelled()) e = Error::cancelled();
    if (e.failed()) {
      follower.forget();
      return e;
    }
    staged = follower.staged();  // the download finished the follower
  }
  Error e = extrairClient(l, ctx, pacote, folder, &staged);
  removeTree(staging);
  return e;
}

}  // namespace vdh
