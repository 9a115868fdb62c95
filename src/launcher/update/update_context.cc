/*
 * Builds the update run's context mostly from references into the launcher, which must therefore
 * outlive it.
 */
#include "launcher/update/update_context.h"

#include "launcher/session/launcher.h"

namespace vdh {

void UpdateContext::saveCache() const {
  // Without the qualifier the name would find this member, not the free function.
  vdh::saveCache(cache, paths.dataDir);
}

UpdateContext updateContextOf(Launcher& l) {
  // Designated initializers must keep the order in which UpdateContext declares its members.
  return {
      .platform = l.platform(),
      .settings = l.settings(),
      .timings = l.timings(),
      .limits = l.limits(),
      .paths = l.paths(),
      .trustedKeys = l.trustedKeys(),
      .http = l.http(),
      .page = l.page(),
      .clientDir = l.client(),
      .dados = l.dados(),
      .work = l.work(),
      .verification = l.verification(),
      .cache = l.cache(),
      .flushes = l.flushes(),
      .log = l.log(),
  };
}

}  // namespace vdh
