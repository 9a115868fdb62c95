// The Windows launcher without a window: the page and its bridge served on
// loopback for any browser on this machine. A console program; the first line
// on standard output is the page's address.
#include <cstdio>
#include <cstdlib>

#include "launcher/startup/startup.h"
#include "platform/win32/webview_http_win32.h"
#include "ports/platform.h"

int main() {
  vdh::win::installConsoleStopHandler();
  vdh::Platform& platform = vdh::osPlatform();
  vdh::win::WinsockHostSettings settings;
  // How long the host waits for a closed or reloading page to come back.
  if (const char* ms = std::getenv("VDH_WEB_PAGE_GONE_MS"); ms && *ms) {
    settings.pageGoneAfter = std::chrono::milliseconds(std::atoll(ms));
  }
  platform.createWebView = [settings](const vdh::WindowOptions& o) {
    return vdh::win::createWinsockWebView(o, settings);
  };
  int code = vdh::runLauncher(platform);
  // Background tasks (file server, an update run or install in progress) are
  // not waited for, and must not meet static destructors on their way out.
  std::fflush(nullptr);
  std::_Exit(code);
}
