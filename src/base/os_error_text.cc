/*
 * Turns the last error code into UTF-8 text; call it before another system call replaces that
 * code.
 */
#include "base/os_error_text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#endif

namespace vdh {

#ifdef _WIN32

std::string lastOsErrorText() {
  wchar_t* text = nullptr;
  const DWORD code = GetLastError();
  FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::string out = "erro " + std::to_string(code);
  if (text) {
    // With length -1 the count includes the closing NUL, so the string gets n - 1 characters and
    // the second call's NUL lands on its own terminator.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    out.assign(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  }
  return out;
}

#else

std::string lastOsErrorText() {
  return std::strerror(errno);
}

#endif

}  // namespace vdh
