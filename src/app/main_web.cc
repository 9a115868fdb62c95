// The launcher without a window: the page and its bridge served on loopback
// for any browser on this machine. The first line on standard output is the
// page's address.
#include <cstdio>
#include <cstdlib>

#include "launcher/startup/startup.h"
#include "platform/web/webview_http.h"
#include "ports/platform.h"

int main() {
  vdh::installStopSignals();
  vdh::Platform& platform = vdh::osPlatform();
  vdh::HttpHostSettings settings;
  // How long the host waits for a closed or reloading page to come back.
  if (const char* ms = std::getenv("VDH_WEB_PAGE_GONE_MS"); ms && *ms) {
    settings.pageGoneAfter = std::chrono::milliseconds(std::atoll(ms));
  }
  platform.createWebView = [settings](const vdh::WindowOptions& o) {
    return vdh::createHttpWebView(o, settings);
  };
  int code = vdh::runLauncher(platform);
  // As in the window build: background tasks are not waited for.
  std::fflush(nullptr);
  std::_Exit(code);
}
