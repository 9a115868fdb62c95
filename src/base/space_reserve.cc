// Disk space set aside ahead of writes: fallocate on Linux, the allocation size on Windows.
#include "base/space_reserve.h"

#include "base/files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vdh {

#ifdef _WIN32

bool reserveSpace(const std::string& path, uint64_t bytes) {
  // Sharing everything keeps the handle that writes the file undisturbed.
  HANDLE h = CreateFileW(toPath(path).c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  FILE_ALLOCATION_INFO info{};
  info.AllocationSize.QuadPart = static_cast<LONGLONG>(bytes);
  const bool ok = SetFileInformationByHandle(h, FileAllocationInfo, &info, sizeof info) != 0;
  CloseHandle(h);
  return ok;
}

#else

bool reserveSpace(const std::string& path, uint64_t bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Keeping the size is what separates this from posix_fallocate, which would
  // make the file look fully written.
  const bool ok = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes)) == 0;
  ::close(fd);
  return ok;
}

#endif

}  // namespace vdh
