#include "platform/linux/desktop_linux.h"

namespace vdh {

// Placeholder until statvfs lands.
std::optional<uint64_t> LinuxDesktop::freeSpace(const std::string&) {
  return std::nullopt;
}

}  // namespace vdh
