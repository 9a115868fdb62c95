/*
 * Bundles references into the launcher record for Play, so the record must outlive the context.
 */
#include "launcher/play/play_context.h"

#include "launcher/session/launcher.h"

namespace vdh {

// The qualified name reaches the free function, which this member's own name would otherwise hide.
void PlayContext::saveCache() const {
  vdh::saveCache(cache, paths.dataDir);
}

PlayContext playContextOf(Launcher& l) {
  return {
      .platform = l.platform(),
      .settings = l.settings(),
      .timings = l.timings(),
      .paths = l.paths(),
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
