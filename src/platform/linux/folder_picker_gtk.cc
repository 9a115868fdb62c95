#include "platform/linux/desktop_linux.h"

namespace vdh {

// Placeholder until the GTK folder chooser lands.
void LinuxDesktop::pickFolder(void*, std::function<void(std::string)> done) {
  done("");
}

}  // namespace vdh
