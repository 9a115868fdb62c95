#pragma once
// A launcher record over a sandbox, with an environment the test fills in.

#include <map>
#include <optional>
#include <string>

#include "launcher/session/launcher.h"
#include "support/map_environment.h"
#include "support/sandbox.h"
#include "support/test_platform.h"

namespace vdh::test {

class LauncherTest : public SandboxTest {
 protected:
  LauncherTest() { platform.launcherCopyName = "Vordhelm-Launcher"; }

  MapEnvironment env;
  Platform platform = vdh::test::testPlatform({.env = &env});
  Launcher l{platform};
};

}  // namespace vdh::test
