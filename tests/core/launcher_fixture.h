#pragma once
// A launcher record over a sandbox, with an environment the test fills in.

#include <map>
#include <optional>
#include <string>

#include "core/launcher.h"
#include "support/sandbox.h"

namespace vdh::test {

class MapEnvironment final : public Environment {
 public:
  std::optional<std::string> get(const std::string& name) const override {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  }
  std::map<std::string, std::string> vars;
};

class LauncherTest : public SandboxTest {
 protected:
  LauncherTest() {
    platform.env = &env;
    platform.launcherCopyName = "Vordhelm-Launcher";
  }

  MapEnvironment env;
  Platform platform;
  Launcher l{platform};
};

}  // namespace vdh::test
