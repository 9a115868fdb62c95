#pragma once
// A file's status in one system call, with the time exactly as the file
// system keeps it (NTFS: 100 ns; Linux: 1 ns), and setting that time back.
// A same-size rewrite within one second differs from the old file only there;
// std::filesystem in mingw-w64 goes through _wstat64 and keeps whole seconds.

#include <cstdint>
#include <string>

#include "base/error.h"

namespace vdh {

struct FileStatus {
  int64_t size = 0;
  int64_t mtimeNs = 0;  // nanoseconds since 1970-01-01 UTC
  bool isDir = false;
};

// Follows links. Error text is the system's.
Result<FileStatus> readFileStatus(const std::string& utf8Path);
// Sets the modification time; false when the system refused.
bool writeFileTime(const std::string& utf8Path, int64_t ns);

}  // namespace vdh
