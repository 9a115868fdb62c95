// The browser-served host's secret from the kernel's CSPRNG.
#include <sys/random.h>

#include "base/text.h"
#include "platform/web/web_host_os.h"

namespace vdh {

std::optional<std::string> hostSecret() {
  unsigned char bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<size_t>(n);
  }
  return lowerHex(bytes, sizeof bytes);
}

}  // namespace vdh
