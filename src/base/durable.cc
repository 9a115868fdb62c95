// Durable writes: fsync of the file and its folder on POSIX, FlushFileBuffers on Windows;
// writeback started ahead with sync_file_range on Linux.
#include "base/durable.h"

#include "base/files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vdh {

#ifdef _WIN32

bool syncFile(const std::string& path) {
  // FlushFileBuffers needs a handle with write access; sharing everything
  // keeps other readers and writers of the file undisturbed.
  HANDLE h = CreateFileW(toPath(path).c_str(), GENERIC_WRITE,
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

void startWriteback(const std::string&) {}

#else

namespace {

bool syncOpened(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

bool syncFile(const std::string& path) {
  return syncOpened(path, O_RDONLY);
}

bool syncFolder(const std::string& path) {
  return syncOpened(path.empty() ? "." : path, O_RDONLY | O_DIRECTORY);
}

void startWriteback(const std::string& path) {
#ifdef __linux__
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  ::close(fd);
#else
  (void)path;
#endif
}

#endif

}  // namespace vdh
