// The Windows launcher: a GUI-subsystem program without a console.

#include <windows.h>
// windows.h first: objbase.h relies on its types.
#include <objbase.h>

#include "launcher/session/startup.h"
#include "ports/platform.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // WebView2 needs the window thread in a single-threaded apartment. A failure
  // here is left to show itself as the missing-WebView2 message at start-up.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  return vdh::runLauncher(vdh::osPlatform());
}
