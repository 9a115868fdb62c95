// Durable writes on POSIX: fsync of the file and of its folder.
#include <fcntl.h>
#include <unistd.h>

#include "platform/durable.h"

namespace vdh {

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

}  // namespace vdh
