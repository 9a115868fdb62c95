#include "platform/linux/desktop_linux.h"

namespace vdh {

// Placeholder until the GTK message dialog lands.
void LinuxDesktop::fatalMessage(const std::string&) {}

}  // namespace vdh
