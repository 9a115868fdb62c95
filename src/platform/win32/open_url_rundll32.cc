/*
 * Opens a URL by starting rundll32 and does not wait for it, so an empty result means only that
 * rundll32 started.
 */
#include "platform/win32/desktop_win32.h"
#include "platform/win32/spawn.h"

namespace vdh::win {

std::string Win32Desktop::openUrl(const std::string& url) {
  ProcessStart p;
  p.program = "rundll32";
  p.args = {"url.dll,FileProtocolHandler", url};
  Spawned s = spawn(p);
  if (!s.process) return s.errorText;
  CloseHandle(s.process);
  return "";
}

}  // namespace vdh::win
