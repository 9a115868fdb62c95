#include "platform/linux/linux_platform.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/linux/webview_gtk.h"

namespace vdh {

std::optional<std::string> LinuxEnvironment::get(const std::string& name) const {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

std::string linuxExePath() {
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return "";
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

LinuxPlatform::LinuxPlatform() {
  platform_.pathStyle = PathStyle::Posix;
  platform_.launcherCopyName = "Vordhelm-Launcher";
  platform_.exePath = linuxExePath();
  platform_.env = &env_;
  platform_.clock = &clock_;
  platform_.createHttp = [](const HttpClientSettings& s) { return newHttpClient(s); };
  platform_.desktop = &desktop_;
  platform_.process = &process_;
  platform_.createWebView = [](const WindowOptions& o) { return createGtkWebView(o); };
  platform_.dataRoot = [](const Environment& env) { return linuxDataRoot(env); };
}

}  // namespace vdh
