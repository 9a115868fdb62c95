/*
 * Builds the version text from ntdll's RtlGetVersion, looked up at run time, and falls back to
 * plain "Windows" when the lookup or the call fails.
 */
#include "platform/win32/os_name_win32.h"

#include <windows.h>

namespace vdh::win {

std::string osName() {
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto get = ntdll ? reinterpret_cast<RtlGetVersionFn>(
                         reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                   : nullptr;
  OSVERSIONINFOW v{};
  // The size must be set before the call, as it tells RtlGetVersion which structure it is given.
  v.dwOSVersionInfoSize = sizeof v;
  if (!get || get(&v) != 0) return "Windows";
  return "Windows " + std::to_string(v.dwMajorVersion) + "." + std::to_string(v.dwMinorVersion) +
         "." + std::to_string(v.dwBuildNumber);
}

}  // namespace vdh::win
