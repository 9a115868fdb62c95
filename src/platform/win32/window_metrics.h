#pragma once
// Sizes and placement of the launcher window, in physical pixels of a
// per-monitor-DPI-aware process.

#include <windows.h>

namespace vdh::win {

// Asks Windows for per-monitor (v2) DPI awareness where it exists, older
// awareness otherwise; resolved at run time so the program starts on any Windows 10.
void becomeDpiAware();

// The window's DPI, 96 when the system cannot tell.
UINT windowDpi(HWND hwnd);

// Window style and rectangle for a client area of width × height device-
// independent pixels, centred on the primary screen.
DWORD windowStyle(bool fixedSize);
RECT centredWindowRect(HWND hwnd, int width, int height, bool fixedSize);

}  // namespace vdh::win
