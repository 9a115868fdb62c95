// The launcher with its window: WebKitGTK on Linux.
#include <cstdio>
#include <cstdlib>

#include "launcher/startup/startup.h"
#include "ports/platform.h"

int main() {
  int code = vdh::runLauncher(vdh::osPlatform());
  // Background tasks (file server, an update run or install in progress) are
  // not waited for, and must not meet static destructors on their way out.
  std::fflush(nullptr);
  std::_Exit(code);
}
