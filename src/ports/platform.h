#pragma once
// Everything the launcher needs from the operating system, handed to it as one
// bundle of facilities.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ports/desktop.h"
#include "ports/http.h"
#include "ports/http_server.h"
#include "ports/process.h"
#include "ports/sha256.h"
#include "ports/signature.h"
#include "ports/webview.h"

namespace vdh {

// Which family of path rules governs install folders and the suggested folder.
enum class PathStyle { Windows, Posix };

// The launcher's file name under each family of path rules: the name an
// install gives its copy in a client folder.
inline std::string launcherFileName(PathStyle style) {
  return style == PathStyle::Windows ? "Vordhelm-Launcher.exe" : "Vordhelm-Launcher";
}

class Environment {
 public:
  virtual ~Environment() = default;
  virtual std::optional<std::string> get(const std::string& name) const = 0;
  // Value, or "" when unset.
  std::string value(const std::string& name) const { return get(name).value_or(""); }
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::steady_clock::time_point monotonic() const = 0;
  virtual int64_t wallNs() const = 0;  // nanoseconds since 1970-01-01 UTC
};

class SystemClock final : public Clock {
 public:
  std::chrono::steady_clock::time_point monotonic() const override {
    return std::chrono::steady_clock::now();
  }
  int64_t wallNs() const override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
};

// Every member is set: the OS front ends fill in their own facilities and tests
// take a complete fake bundle, so no caller checks for a missing one.
struct Platform {
  PathStyle pathStyle = PathStyle::Posix;
  std::string launcherCopyName;  // the OS bundles' is launcherFileName(pathStyle)
  std::string exePath;           // full path of the running executable, "" when unknown
  Environment& env;
  Clock& clock;
  ProcessStarter& process;
  Desktop& desktop;
  // The platform's HTTP client with the launcher's settings (proxy from the
  // environment only, HTTP/1.1, no cookies, redirects followed).
  std::function<std::unique_ptr<HttpClient>(const HttpClientSettings&)> createHttp;
  Sha256Factory createSha256;
  P256Verifier verifyP256;
  WebViewFactory createWebView;
  // A loopback HTTP server: the page server, and the browser-served host's own.
  std::function<std::unique_ptr<HttpServer>()> createHttpServer;
  // The folder under which the data folder "Q4Vordhelm" is made ("" falls back to exeDir).
  std::function<std::string(const Environment&)> dataRoot;
  // The system and its version as the log and the diagnostic report name them.
  std::string osName;
};

// This OS's bundle, made on first use and alive until the process ends, since
// background tasks may still use it while the process exits.
Platform& osPlatform();

}  // namespace vdh
