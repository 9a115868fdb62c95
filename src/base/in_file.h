#pragma once
// A file read from start to end through the system's own calls: for the
// small files that make up most of a client, the standard streams' opening,
// buffering and closing cost about as much as hashing them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/file_status.h"

namespace vdh {

class InFile {
 public:
  InFile() = default;
  InFile(const InFile&) = delete;
  InFile& operator=(const InFile&) = delete;
  ~InFile();

  // False when the file cannot be opened for reading; error() tells why.
  bool open(const std::string& utf8Path);
  // The same for a file of a folder held open, found without walking the
  // folder's path again.
  bool open(const FolderStatusReader& folder, std::string_view name);
  // The open file's status, read from the file itself: it describes what is
  // read next, whatever happens to the name meanwhile.
  Result<FileStatus> status();
  // Up to `n` bytes into `buf`: the count, 0 at the end, -1 on a failure.
  int64_t read(char* buf, size_t n);
  // Up to `n` bytes at `offset`, as `read` counts them; moves no shared position
  // that another reader of the same file would notice.
  int64_t readAt(uint64_t offset, char* buf, size_t n);
  // Lets the file go; a later open may take another.
  void close();
  // The system's text for the last failure of open or read.
  const std::string& error() const { return error_; }

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
  std::string error_;
};

}  // namespace vdh
