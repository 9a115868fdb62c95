/*
 * Shows a fatal error in an ownerless message box, blocking until it is dismissed.
 */
#include <windows.h>

#include "platform/win32/desktop_win32.h"
#include "platform/win32/utf16.h"

namespace vdh::win {

void Win32Desktop::fatalMessage(const std::string& text) {
  MessageBoxW(nullptr, widen(text).c_str(), L"Q4 Vordhelm", MB_OK | MB_ICONERROR);
}

}  // namespace vdh::win
