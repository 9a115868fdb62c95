#include "platform/win32/win32_platform.h"

#include "platform/win32/desktop_win32.h"
#include "platform/win32/environment_win32.h"
#include "platform/win32/process_win32.h"
#include "platform/win32/webview2_host.h"

namespace vdh::win {

Platform makeWin32Platform() {
  static Win32Environment env;
  static SystemClock clock;
  static Win32ProcessStarter process;
  static Win32Desktop desktop;

  Platform p;
  p.pathStyle = PathStyle::Windows;
  p.launcherCopyName = "Vordhelm-Launcher.exe";
  p.exePath = executablePath();
  p.env = &env;
  p.clock = &clock;
  p.createHttp = [](const HttpClientSettings& s) { return newHttpClient(s); };
  p.process = &process;
  p.desktop = &desktop;
  p.createWebView = [](const WindowOptions& o) { return createWebView2Window(o); };
  p.dataRoot = [](const Environment& e) { return dataRoot(e); };
  return p;
}

}  // namespace vdh::win
