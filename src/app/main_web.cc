// The launcher without a window, on Linux and Windows alike: the page and its
// bridge served on loopback for any browser on this machine. The first line
// on standard output is the page's address.
#include <cstdio>
#include <cstdlib>

#include "launcher/startup/startup.h"
#include "platform/web/webview_http.h"
#include "ports/platform.h"

int main() {
  vdh::installStopHandlers();
  vdh::Platform& platform = vdh::osPlatform();
  vdh::HttpHostSettings settings;
  // How long the host waits for a closed or reloading page to come back.
  if (const char* ms = std::getenv("VDH_WEB_PAGE_GONE_MS"); ms && *ms) {
    settings.pageGoneAfter = std::chrono::milliseconds(std::atoll(ms));
  }
  platform.createWebView = [&platform, settings](const vdh::WindowOptions& o) {
    return vdh::createHttpWebView(o, platform.createHttpServer(), settings);
  };
  int code = vdh::runLauncher(platform);
  // Background tasks (the file server, an update run or install in progress)
  // are not waited for, and must not meet static destructors on their way out.
  std::fflush(nullptr);
  std::_Exit(code);
}
