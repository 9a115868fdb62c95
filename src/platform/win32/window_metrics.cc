/*
 * Prepares the process for high-DPI screens and computes the window's style and placement.
 * Functions that some Windows versions lack are looked up at run time, with older calls as
 * fallback. Windows expects becomeDpiAware to run before any window is created, because the DPI
 * and screen sizes read later depend on it.
 */
#include "platform/win32/window_metrics.h"

namespace vdh::win {

namespace {

template <class Fn>
Fn user32Proc(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (!user32) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

}  // namespace

void becomeDpiAware() {
  using SetContextFn = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  using SetAwareFn = BOOL(WINAPI*)();
  if (auto setContext = user32Proc<SetContextFn>("SetProcessDpiAwarenessContext")) {
    // A refusal, such as when the awareness is already set, falls through to the older call.
    if (setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) return;
  }
  if (auto setAware = user32Proc<SetAwareFn>("SetProcessDPIAware")) setAware();
}

UINT windowDpi(HWND hwnd) {
  using DpiForWindowFn = UINT(WINAPI*)(HWND);
  static auto dpiForWindow = user32Proc<DpiForWindowFn>("GetDpiForWindow");
  // A null window or a missing function gives 0, which selects the screen's DPI below.
  UINT dpi = dpiForWindow && hwnd ? dpiForWindow(hwnd) : 0;
  if (dpi == 0) {
    HDC dc = GetDC(nullptr);
    dpi = static_cast<UINT>(GetDeviceCaps(dc, LOGPIXELSX));
    ReleaseDC(nullptr, dc);
  }
  return dpi ? dpi : USER_DEFAULT_SCREEN_DPI;
}

DWORD windowStyle(bool fixedSize) {
  return fixedSize ? (WS_OVERLAPPEDWINDOW & ~(WS_THICKFRAME | WS_MAXIMIZEBOX))
                   : WS_OVERLAPPEDWINDOW;
}

RECT centredWindowRect(HWND hwnd, int width, int height, bool fixedSize) {
  using AdjustForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static auto adjustForDpi = user32Proc<AdjustForDpiFn>("AdjustWindowRectExForDpi");
  // At 144 DPI a width of 800 becomes 800 * 144 / 96 = 1200.
  const UINT dpi = windowDpi(hwnd);
  // The page is laid out for these sizes in CSS pixels, which WebView2 scales
  // with the monitor's DPI; the client area must grow the same way.
  const int w = MulDiv(width, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
  const int h = MulDiv(height, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
  RECT r{0, 0, w, h};
  if (adjustForDpi) {
    adjustForDpi(&r, windowStyle(fixedSize), FALSE, 0, dpi);
  } else {
    AdjustWindowRectEx(&r, windowStyle(fixedSize), FALSE, 0);
  }
  // Centres the client area, not the frame: r.left and r.top are normally zero or negative, so the
  // borders extend outwards from it.
  const int left = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  return RECT{left + r.left, top + r.top, left + r.right, top + r.bottom};
}

}  // namespace vdh::win
