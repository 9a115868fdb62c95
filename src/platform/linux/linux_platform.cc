/*
 * Builds the Linux set of system facilities. osPlatform assembles the bundle on its first call
 * from the environment, clock, desktop and process objects, plus callables that make an HTTP
 * client, hash, web view or server when asked. The executable's path and the system's name are
 * read once at that moment, while the data root is worked out on each call from the environment
 * passed in.
 */
#include "platform/linux/linux_platform.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/linux/desktop_linux.h"
#include "platform/linux/http_curl.h"
#include "platform/linux/http_server_httplib.h"
#include "platform/linux/process_posix.h"
#include "platform/linux/sha256_openssl.h"
#include "platform/linux/signature_openssl.h"
#include "platform/linux/webview_gtk.h"

namespace vdh {

std::optional<std::string> LinuxEnvironment::get(const std::string& name) const {
  const char* v = std::getenv(name.c_str());
  // An unset variable gives nullopt and a set but empty one gives "", so callers can tell them
  // apart.
  if (!v) return std::nullopt;
  return std::string(v);
}

std::string linuxExePath() {
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return "";
    // readlink truncates silently and adds no terminator, so a result that fills the buffer may be
    // cut: 4095 bytes of 4096 are accepted, 4096 lead to a retry with 8192.
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

std::string linuxDataRoot(const Environment& env) {
  if (std::string v = env.value("LOCALAPPDATA"); !v.empty()) return v;
  if (std::string v = env.value("XDG_DATA_HOME"); !v.empty()) return v;
  if (std::string home = env.value("HOME"); !home.empty()) return home + "/.local/share";
  return "";
}

Platform& osPlatform() {
  // None of these objects is ever deleted, so the returned reference stays usable even while other
  // statics are destroyed at exit.
  static auto* env = new LinuxEnvironment();
  static auto* clock = new SystemClock();
  static auto* desktop = new LinuxDesktop();
  static auto* process = new PosixProcessStarter();
  static auto* platform = new Platform{
      .pathStyle = PathStyle::Posix,
      .launcherCopyName = launcherFileName(PathStyle::Posix),
      .exePath = linuxExePath(),
      .env = *env,
      .clock = *clock,
      .process = *process,
      .desktop = *desktop,
      .createHttp = [](const HttpClientSettings& s) { return newHttpClient(s); },
      .createSha256 = [] { return newOpenSslSha256(); },
      .verifyP256 = verifyP256OpenSsl,
      .createWebView = [](const WindowOptions& o) { return createGtkWebView(o); },
      .createHttpServer = [] { return newHttplibServer(); },
      .dataRoot = [](const Environment& e) { return linuxDataRoot(e); },
      .osName = linuxOsName(),
  };
  return *platform;
}

}  // namespace vdh
