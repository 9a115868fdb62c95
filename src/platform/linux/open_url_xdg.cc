#include "platform/linux/desktop_linux.h"
#include "platform/linux/process_posix.h"

namespace vdh {

// The address travels as one argument, never through a shell, so nothing in
// it can be read as a command.
std::string LinuxDesktop::openUrl(const std::string& url) {
  auto r = spawnDetached({"xdg-open", {url}, "", {}});
  return r.ok ? "" : r.error;
}

}  // namespace vdh
