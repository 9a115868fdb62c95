#pragma once
// A file's status in one system call, with the time exactly as the file
// system keeps it (NTFS: 100 ns; Linux: 1 ns), and setting that time back.
// A same-size rewrite within one second differs from the old file only there;
// std::filesystem in mingw-w64 goes through _wstat64 and keeps whole seconds.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace vdh {

struct FileStatus {
  int64_t size = 0;
  int64_t mtimeNs = 0;  // nanoseconds since 1970-01-01 UTC
  bool isDir = false;
};

// Follows links. Error text is the system's.
Result<FileStatus> readFileStatus(const std::string& utf8Path);

// The status of a file the system has open: a descriptor, or a Windows HANDLE.
#ifdef _WIN32
using OpenFileHandle = void*;
#else
using OpenFileHandle = int;
#endif
Result<FileStatus> readOpenFileStatus(OpenFileHandle file);

// The status of files in one folder, read relative to the folder held open
// (POSIX), so that the system does not walk the folder's whole path again for
// each file: what a check of a large client does per file. Windows' status
// call takes a full path, so there the folder's path is joined instead.
class FolderStatusReader {
 public:
  explicit FolderStatusReader(std::string utf8Folder);
  ~FolderStatusReader();
  FolderStatusReader(const FolderStatusReader&) = delete;
  FolderStatusReader& operator=(const FolderStatusReader&) = delete;

  const std::string& folder() const { return folder_; }
  // As readFileStatus of the folder joined with `name`.
  Result<FileStatus> read(std::string_view name) const;

 private:
  friend class InFile;  // opens files relative to the folder held open
  // Windows: the full path of `name`, which its calls take instead.
  std::string pathOf(std::string_view name) const;

  std::string folder_;
  int fd_ = -1;      // POSIX: the folder held open, when it could be
  int openErr_ = 0;  // POSIX: why it could not
};
// Sets the modification time; false when the system refused.
bool writeFileTime(const std::string& utf8Path, int64_t ns);

}  // namespace vdh
