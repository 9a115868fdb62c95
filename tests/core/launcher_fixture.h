#pragma once
// A launcher record over a sandbox, with an environment the test fills in.

#include <map>
#include <optional>
#include <string>

#include "core/launcher.h"
#include "support/map_environment.h"
#include "support/sandbox.h"

namespace vdh::test {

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
