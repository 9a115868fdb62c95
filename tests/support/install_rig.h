#pragma once
// A launcher wired to a loopback test server and a sandbox, with the install's
// durations shrunk, for tests of the package download and the install flow.

#include <map>
#include <optional>
#include <string>

#include "launcher/bridge/bridge.h"
#include "launcher/install/install_context.h"
#include "launcher/session/launcher.h"
#include "platform/linux/desktop_linux.h"
#include "platform/linux/http_curl.h"
#include "support/event_log.h"
#include "support/map_environment.h"
#include "support/sandbox.h"
#include "support/test_platform.h"
#include "support/test_server.h"

namespace vdh::test {

// The real Linux desktop, except that a test may dictate the free space; no
// disk here can be made to hold exactly so many bytes.
class RigDesktop final : public Desktop {
 public:
  void fatalMessage(const std::string& text) override { real.fatalMessage(text); }
  std::string openUrl(const std::string& url) override { return real.openUrl(url); }
  std::optional<uint64_t> freeSpace(const std::string& path) override {
    if (fixedSpace) return *fixedSpace;
    if (unknownSpace) return std::nullopt;
    return real.freeSpace(path);
  }
  std::string volumeName(const std::string& path) override { return real.volumeName(path); }
  bool createShortcut(const std::string& exe, const std::string& dir) override {
    return real.createShortcut(exe, dir);
  }
  void pickFolder(void* owner, std::function<void(std::string)> done) override {
    real.pickFolder(owner, std::move(done));
  }

  std::optional<uint64_t> fixedSpace;
  bool unknownSpace = false;
  LinuxDesktop real;
};

inline std::string sha256Hex(const std::string& data) {
  const auto h = osPlatform().createSha256();
  h->update(data.data(), data.size());
  return h->hexDigest();
}

// Bytes that differ from one position to the next, so a misplaced range shows.
inline std::string packageBytes(size_t n) {
  std::string s(n, '\0');
  uint32_t x = 2463534242u;
  for (auto& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

struct InstallRig {
  InstallRig() : l(platform) {
    platform.pathStyle = PathStyle::Posix;
    platform.launcherCopyName = "Vordhelm-Launcher";
    l.setPage(Page(nullptr, &log));
    l.setup().settings.server = server.origin();
    l.setHttp(newHttpClient({std::chrono::milliseconds(2000), std::chrono::milliseconds(5000)}));
    l.setup().timings.packageBackoffStep = std::chrono::milliseconds(1);
    l.setup().timings.packageStall = std::chrono::milliseconds(3000);
  }

  Sandbox box;
  TestServer server;
  MapEnvironment env;
  SystemClock clock;
  RigDesktop desktop;
  EventLog log;
  Platform platform = vdh::test::testPlatform({.env = &env, .clock = &clock, .desktop = &desktop});
  Launcher l;

  // The install's part of the record, with the page's state the bridge hands it.
  InstallContext install() {
    return installContextOf(l, [this] { return jsInit(l); });
  }
};

}  // namespace vdh::test
