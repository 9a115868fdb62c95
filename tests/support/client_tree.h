#pragma once
// A launcher whose client folder is a real tree in a sandbox: the client's
// marker files, its language packs and its loading-screen pool, as tests need them.

#include <memory>
#include <string>
#include <string_view>

#include "launcher/session/launcher.h"
#include "support/sandbox.h"
#include "support/test_platform.h"

namespace vdh::test {

class FixedClock final : public Clock {
 public:
  std::chrono::steady_clock::time_point monotonic() const override {
    return std::chrono::steady_clock::now();
  }
  int64_t wallNs() const override { return ns; }
  int64_t ns = 0;
};

class ClientTree {
 public:
  // The launcher's data folder is <sandbox>/data and its client <sandbox>/client.
  // Facilities not given are the inert test ones, with this tree's fixed clock.
  explicit ClientTree(const Sandbox& box, std::string sysDir = "system", Facilities given = {});

  Launcher& launcher() { return *launcher_; }
  Platform& platform() { return platform_; }
  FixedClock& clock() { return clock_; }

  // Writes q4.exe and vdh_client.ini below the system folder.
  void makeClient(std::string_view exeContent = "game");
  // Writes a file below the client folder ("/"-separated) and gives its full path.
  std::string write(std::string_view rel, std::string_view content) const;
  std::string read(std::string_view rel) const;
  bool exists(std::string_view rel) const;
  std::string path(std::string_view rel) const;
  // A pack file: `rel` is relative to the pack folder of `code`.
  void pack(std::string_view code, std::string_view rel, std::string_view content) const;
  std::string clientRoot() const { return box_.path("client"); }

 private:
  const Sandbox& box_;
  std::string sysDir_;
  FixedClock clock_;
  Platform platform_;
  std::unique_ptr<Launcher> launcher_;
};

}  // namespace vdh::test
