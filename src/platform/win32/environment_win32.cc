/*
 * Reads environment variables and the executable's path through Windows calls that fill a caller's
 * buffer, growing the buffer until the text fits and returning it narrowed.
 */
#include "platform/win32/environment_win32.h"

#include <windows.h>

#include "platform/win32/utf16.h"

namespace vdh::win {

std::optional<std::string> Win32Environment::get(const std::string& name) const {
  const std::wstring wname = widen(name);
  // An empty value also returns 0, so an error left from earlier could make it look unset.
  SetLastError(0);
  DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (n == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  // The value may change between the two calls; retry until it fits.
  for (;;) {
    std::wstring value(n, L'\0');
    const DWORD got = GetEnvironmentVariableW(wname.c_str(), value.data(), n);
    if (got == 0)
      return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt
                                                      : std::optional<std::string>("");
    // Success returns the length without the terminator, so five characters give 5 against n = 6;
    // otherwise `got` is the size needed.
    if (got < n) {
      value.resize(got);
      return narrow(value);
    }
    n = got;
  }
}

std::string executablePath() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return "";
    if (n < buf.size()) {
      buf.resize(n);
      return narrow(buf);
    }
    // A full buffer means a truncated path; sizes double from 260, and 33280 is the last tried.
    if (buf.size() >= 32768) return "";
    buf.resize(buf.size() * 2);
  }
}

std::string dataRoot(const Environment& env) {
  return env.value("LOCALAPPDATA");
}

}  // namespace vdh::win
