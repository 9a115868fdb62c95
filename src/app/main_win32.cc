// The Windows launcher: a GUI-subsystem program without a console.

#include <windows.h>
// windows.h first: objbase.h relies on its types.
#include <objbase.h>

#include <cstdio>
#include <cstdlib>

#include "launcher/startup/startup.h"
#include "ports/platform.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // WebView2 needs the window thread in a single-threaded apartment. A failure
  // here is left to show itself as the missing-WebView2 message at start-up.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  int code = vdh::runLauncher(vdh::osPlatform());
  // As in the Linux mains: tasks still running (file server, an update or an
  // install) use the facilities and must not meet static destructors, which
  // returning into the C runtime would run.
  std::fflush(nullptr);
  std::_Exit(code);
}
