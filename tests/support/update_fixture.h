#pragma once
// The update-run tests' rig: a launcher over a sandbox with a client folder and
// a data folder, talking to the loopback test server, recording its page events,
// on a clock the test may move.

#include <sys/stat.h>

#include <chrono>
#include <string>

#include "base/files.h"
#include "launcher/session/launcher.h"
#include "platform/linux/http_curl.h"
#include "support/event_log.h"
#include "support/sandbox.h"
#include "support/test_platform.h"
#include "support/test_server.h"
#include "support/update_support.h"

namespace vdh::test {

// The system clock moved by `offset`, as on a computer whose clock is wrong.
class MovedClock final : public Clock {
 public:
  std::chrono::steady_clock::time_point monotonic() const override {
    return std::chrono::steady_clock::now();
  }
  int64_t wallNs() const override {
    return system_.wallNs() + std::chrono::nanoseconds(offset).count();
  }
  std::chrono::seconds offset{0};

 private:
  SystemClock system_;
};

class UpdateFixture : public SandboxTest {
 protected:
  UpdateFixture() : l(platform) {
    l.setup().timings.downloadRetryPause = std::chrono::milliseconds(10);
    l.setup().settings.server = server.origin();
    l.setHttp(newHttpClient(l.timings().httpClient()));
    l.setup().paths.dataDir = box.path("data");
    makeDirs(l.setup().paths.dataDir);
    l.setClientDir(box.path("client"));
    box.write("client/system/q4.exe", "game");
    box.write("client/system/vdh_client.ini", "");
    l.setPage(Page(nullptr, &events));
  }

  // The launcher runs as `build` from launcher/, in a window the test watches:
  // what a self-update replaces and closes.
  void runAs(const std::string& build) {
    platform.exePath = box.write("launcher/Vordhelm-Launcher", build);
    chmod(platform.exePath.c_str(), 0755);
    l.setup().paths.exePath = platform.exePath;
    l.setup().paths.exeDir = box.path("launcher");
    l.setPage(Page(&view, &events));
  }

  TestServer server;
  SpawnStarter starter;
  RecordingWebView view;
  EventLog events;
  MovedClock clock;
  Platform platform = testPlatform({.clock = &clock, .process = &starter});
  Launcher l;
};

}  // namespace vdh::test
