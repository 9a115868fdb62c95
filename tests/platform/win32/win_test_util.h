#pragma once
// Helpers of the Windows facility tests: environment changes undone at the end
// of a test, and the probe program built beside the tests.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "base/files.h"
#include "platform/win32/environment_win32.h"
#include "platform/win32/utf16.h"
#include "support/sandbox.h"

namespace vdh::test {

// Sets variables for one test and restores their earlier values afterwards.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) apply(it->first, it->second);
  }
  void set(const std::string& name, std::optional<std::string> value) {
    saved_.emplace_back(name, win::Win32Environment().get(name));
    apply(name, value);
  }

 private:
  static void apply(const std::string& name, const std::optional<std::string>& value) {
    SetEnvironmentVariableW(win::widen(name).c_str(), value ? win::widen(*value).c_str() : nullptr);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The probe program built beside the test binary.
inline std::string probePath() {
  return joinPath(parentDir(win::executablePath()), "win_probe.exe");
}

// The report a started probe leaves in the sandbox, once it can be read whole.
// The probe renames it into place when done, yet right after the rename wine
// can still refuse to open it, so a read only counts once the last line is in.
inline std::string waitForProbeReport(const Sandbox& box, std::string_view name = "report.txt") {
  std::string out;
  waitFor([&] {
    out = box.read(name);
    return out.find("VDH_PROBE_A=") != std::string::npos;
  });
  return out;
}

}  // namespace vdh::test
