#include "platform/linux/desktop_linux.h"

namespace vdh {

// Placeholder until xdg-open lands.
std::string LinuxDesktop::openUrl(const std::string&) {
  return "não disponível";
}

}  // namespace vdh
