// The launcher without a window: the page and its bridge served on loopback
// for any browser on this machine. The first line on standard output is the
// page's address.
#include <cstdio>
#include <cstdlib>

#include "core/startup.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/webview_http.h"

int main() {
  vdh::installStopSignals();
  vdh::LinuxPlatform linux;
  vdh::HttpHostSettings settings;
  // How long the host waits for a closed or reloading page to come back.
  if (const char* ms = std::getenv("VDH_WEB_PAGE_GONE_MS"); ms && *ms) {
    settings.pageGoneAfter = std::chrono::milliseconds(std::atoll(ms));
  }
  linux.platform().createWebView = [settings](const vdh::WindowOptions& o) {
    return vdh::createHttpWebView(o, settings);
  };
  int code = vdh::runLauncher(linux.platform());
  // As in the window build: background tasks are not waited for.
  std::fflush(nullptr);
  std::_Exit(code);
}
