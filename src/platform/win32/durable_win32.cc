// Durable writes on Windows: FlushFileBuffers on the file.
#include <windows.h>

#include "platform/durable.h"
#include "platform/win32/utf16.h"

namespace vdh {

bool syncFile(const std::string& path) {
  // FlushFileBuffers needs a handle with write access; sharing everything
  // keeps other readers and writers of the file undisturbed.
  HANDLE h = CreateFileW(win::widen(path).c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = FlushFileBuffers(h) != 0;
  CloseHandle(h);
  return ok;
}

bool syncFolder(const std::string&) {
  return true;
}

}  // namespace vdh
