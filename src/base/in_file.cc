/*
 * Opens, reads and closes one file straight through system calls, in a Windows half and a POSIX
 * half that report results alike. Either open leaves the handle that status, read and readAt then
 * use, until close or the destructor gives it up. A failed open or read keeps the system's text at
 * once, before another call can replace the error code; a later success does not clear it.
 */
#include "base/in_file.h"

#include <algorithm>

#include "base/files.h"
#include "base/os_error_text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace vdh {

#ifdef _WIN32

InFile::~InFile() {
  close();
}

void InFile::close() {
  if (handle_) CloseHandle(handle_);
  handle_ = nullptr;
}

bool InFile::open(const std::string& utf8Path) {
  // The sharing the C library grants: others may read and write meanwhile.
  HANDLE h = CreateFileW(toPath(utf8Path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error_ = lastOsErrorText();
    return false;
  }
  // Stored only on success: close tests for null alone, so INVALID_HANDLE_VALUE must not get here.
  handle_ = h;
  return true;
}

bool InFile::open(const FolderStatusReader& folder, std::string_view name) {
  return open(folder.pathOf(name));
}

Result<FileStatus> InFile::status() {
  return readOpenFileStatus(handle_);
}

int64_t InFile::read(char* buf, size_t n) {
  DWORD got = 0;
  // The count is a 32-bit DWORD, so one call asks for at most 1 GiB; the caller gets a shorter
  // count and reads on.
  const auto want = static_cast<DWORD>(std::min<size_t>(n, 1u << 30));
  if (!ReadFile(handle_, buf, want, &got, nullptr)) {
    error_ = lastOsErrorText();
    return -1;
  }
  return got;
}

int64_t InFile::readAt(uint64_t offset, char* buf, size_t n) {
  OVERLAPPED at{};
  // The offset travels in two halves: 5 GiB, 0x140000000, becomes Offset 0x40000000 and OffsetHigh
  // 1.
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  const auto want = static_cast<DWORD>(std::min<size_t>(n, 1u << 30));
  if (!ReadFile(handle_, buf, want, &got, &at)) {
    // A positioned read at or past the end fails with this code, which becomes the 0 that means
    // end.
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    error_ = lastOsErrorText();
    return -1;
  }
  return got;
}

#else

InFile::~InFile() {
  close();
}

void InFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool InFile::open(const std::string& utf8Path) {
  fd_ = ::open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    error_ = lastOsErrorText();
    return false;
  }
  return true;
}

bool InFile::open(const FolderStatusReader& folder, std::string_view name) {
  if (folder.fd_ < 0) {
    // Puts back the code saved when the folder failed to open, as lastOsErrorText reads errno.
    errno = folder.openErr_;
    error_ = lastOsErrorText();
    return false;
  }
  fd_ = ::openat(folder.fd_, std::string(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    error_ = lastOsErrorText();
    return false;
  }
  return true;
}

Result<FileStatus> InFile::status() {
  return readOpenFileStatus(fd_);
}

int64_t InFile::read(char* buf, size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd_, buf, n);
    if (got >= 0) return got;
    // EINTR means a signal came before any byte was read, so the same read is tried again.
    if (errno != EINTR) {
      error_ = lastOsErrorText();
      return -1;
    }
  }
}

int64_t InFile::readAt(uint64_t offset, char* buf, size_t n) {
  for (;;) {
    const ssize_t got = ::pread(fd_, buf, n, static_cast<off_t>(offset));
    if (got >= 0) return got;
    if (errno != EINTR) {
      error_ = lastOsErrorText();
      return -1;
    }
  }
}

#endif

}  // namespace vdh
