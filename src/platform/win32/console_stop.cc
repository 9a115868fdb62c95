// Ctrl+C, Ctrl+Break and closing the console end the browser-served host's
// loop; a console close waits for the process to end, so the save at exit
// still happens.
#include <windows.h>

#include "platform/web/web_host_os.h"

namespace vdh {

namespace {

BOOL WINAPI onConsoleEvent(DWORD event) {
  requestHostStop();
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // Windows ends the process as soon as this returns; the main ends it
    // itself once the loop has saved, well within the system's grace time.
    Sleep(4500);
  }
  return TRUE;
}

}  // namespace

void installStopHandlers() {
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

}  // namespace vdh
