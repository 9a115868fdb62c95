// The Windows build's bundle of facilities, alive for the whole process.
#include "platform/win32/desktop_win32.h"
#include "platform/win32/environment_win32.h"
#include "platform/win32/http_winhttp.h"
#include "platform/win32/os_name_win32.h"
#include "platform/win32/process_win32.h"
#include "platform/win32/sha256_cng.h"
#include "platform/win32/signature_cng.h"
#include "platform/win32/webview2_host.h"
#include "platform/win32/winsock_http_server.h"

namespace vdh {

// Builds the bundle on the first call and returns the same object afterwards; initialisation of
// function-local statics is thread-safe, so concurrent first calls wait for one construction.
Platform& osPlatform() {
  // None of these objects is ever deleted, so code still running during process exit can keep
  // using the references.
  static auto* env = new win::Win32Environment();
  static auto* clock = new SystemClock();
  static auto* process = new win::Win32ProcessStarter();
  static auto* desktop = new win::Win32Desktop();
  // Comes after the objects it refers to. The executable path and system name are computed once
  // here, while the lambdas create their objects only when called.
  static auto* platform = new Platform{
      .pathStyle = PathStyle::Windows,
      .launcherCopyName = launcherFileName(PathStyle::Windows),
      .exePath = win::executablePath(),
      .env = *env,
      .clock = *clock,
      .process = *process,
      .desktop = *desktop,
      .createHttp = [](const HttpClientSettings& s) { return newHttpClient(s); },
      .createSha256 = [] { return newCngSha256(); },
      .verifyP256 = verifyP256Cng,
      .createWebView = [](const WindowOptions& o) { return win::createWebView2Window(o); },
      .createHttpServer = [] { return win::newWinsockHttpServer(); },
      .dataRoot = [](const Environment& e) { return win::dataRoot(e); },
      .osName = win::osName(),
  };
  return *platform;
}

}  // namespace vdh
