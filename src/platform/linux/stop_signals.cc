// SIGTERM and SIGINT end the browser-served host's loop as closing a window
// would.
#include <csignal>

#include "platform/web/web_host_os.h"

namespace vdh {

namespace {

void onStopSignal(int) {
  requestHostStop();
}

}  // namespace

void installStopHandlers() {
  struct sigaction sa {};
  sa.sa_handler = onStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

}  // namespace vdh
