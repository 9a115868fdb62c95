/*
 * Binds an install to the launcher's own parts, mostly by reference, so those parts must outlive
 * the context and every copy of it, including the one a detached install thread holds.
 */
#include "launcher/install/install_context.h"

#include "launcher/session/launcher.h"

namespace vdh {

InstallContext installContextOf(Launcher& l, PageState pageState) {
  return {
      .platform = l.platform(),
      .settings = l.settings(),
      .timings = l.timings(),
      .limits = l.limits(),
      .paths = l.paths(),
      .trustedKeys = l.trustedKeys(),
      .http = l.http(),
      .page = l.page(),
      .work = l.work(),
      .dados = l.dados(),
      .clientDir = l.client(),
      .updateRun = updateContextOf(l),
      .pageState = std::move(pageState),
  };
}

}  // namespace vdh
