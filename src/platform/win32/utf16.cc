/*
 * Converts between UTF-8 and UTF-16 and turns Windows error codes into text. Both converters call
 * the system twice, first for the size and then to fill a string of that size, and return an empty
 * string if the size call fails.
 */
#include "platform/win32/utf16.h"

#include <windows.h>

namespace vdh::win {

std::wstring widen(std::string_view utf8) {
  // The system call treats a length of zero as an error, so empty input is answered here.
  if (utf8.empty()) return {};
  // With an explicit length the count includes no terminating null.
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                    nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::string systemErrorText(unsigned long code) {
  wchar_t* buf = nullptr;
  DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  LPCVOID source = nullptr;
  // WinHTTP keeps the texts of its own error codes in its module.
  HMODULE winhttp = GetModuleHandleW(L"winhttp.dll");
  // For example, 12002 is looked up in the WinHTTP module if that is loaded, with the system's
  // table still searched as well.
  if (code >= 12000 && code < 12200 && winhttp) {
    flags |= FORMAT_MESSAGE_FROM_HMODULE;
    source = winhttp;
  }
  // With the allocate flag the function stores its own buffer's address in buf, which LocalFree
  // must release.
  DWORD n = FormatMessageW(flags, source, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::wstring text = n ? std::wstring(buf, n) : std::wstring();
  if (buf) LocalFree(buf);
  // System messages usually end in a line break, which would split a log line.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.pop_back();
  }
  if (text.empty()) return "Windows error " + std::to_string(code);
  return narrow(text);
}

}  // namespace vdh::win
