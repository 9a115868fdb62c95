// The launcher with its window: WebKitGTK on Linux.
#include <cstdio>
#include <cstdlib>

#include "core/startup.h"
#include "platform/linux/linux_platform.h"

int main() {
  vdh::LinuxPlatform platform;
  int code = vdh::runLauncher(platform.platform());
  // Background tasks (file server, an update run or install in progress) are
  // not waited for, and must not meet static destructors on their way out.
  std::fflush(nullptr);
  std::_Exit(code);
}
