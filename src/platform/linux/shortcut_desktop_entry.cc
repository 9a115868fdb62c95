#include "platform/linux/desktop_linux.h"

namespace vdh {

// Placeholder until the desktop entry lands.
bool LinuxDesktop::createShortcut(const std::string&, const std::string&) {
  return false;
}

}  // namespace vdh
