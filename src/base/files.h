#pragma once
// File-system helpers over std::filesystem. Paths travel as UTF-8 strings
// inside the core; these turn them into native paths (UTF-16 on Windows).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"

namespace vdh {

namespace fs = std::filesystem;

fs::path toPath(std::string_view utf8);
std::string fromPath(const fs::path& p);

// Joins `rel` (slash or backslash separated) below `base` with the host's separators.
std::string joinPath(const std::string& base, std::string_view rel);
std::string parentDir(const std::string& path);
std::string fileName(const std::string& path);
// Folder and last element of a path joinPath made, split in place without
// building a filesystem path: for work done once per file of a large client.
std::pair<std::string_view, std::string_view> splitFolder(std::string_view path);

struct FileStat {
  int64_t size = 0;
  int64_t mtimeNs = 0;  // nanoseconds since 1970-01-01 UTC
  bool isDir = false;
};
// Follows links. Error text is the system's.
Result<FileStat> statFile(const std::string& path);

bool exists(const std::string& path);  // any kind of entry
bool isDir(const std::string& path);
bool removeFile(const std::string& path);  // true when it is gone afterwards
bool removeTree(const std::string& path);  // a folder with all it holds; true when gone
bool makeDirs(const std::string& path);    // mode 0755; true when the folder exists afterwards

Result<std::string> readWholeFile(const std::string& path);
// The name a file is written under before it is published over `path`.
std::string tempFileOf(const std::string& path);
// Writes `data` to tempFileOf(path) and publishes it over `path` (publishFile).
Error writeFileAtomic(const std::string& path, std::string_view data);
// The same without flushing anything to the disk: readers still see the old
// file or the whole new one, but after a power cut the file may be empty or
// absent. For files the launcher rebuilds when they are lost.
Error writeFileReplacing(const std::string& path, std::string_view data);
// Creates or truncates `path` and writes `data`.
Error writeFileDirect(const std::string& path, std::string_view data);
// Renames, replacing an existing target.
Error renameFile(const std::string& from, const std::string& to);
// Renames a finished file over its real name so that a power cut leaves the
// old content or the whole new one: the data is flushed before the rename and
// the folder entry after it.
Error publishFile(const std::string& from, const std::string& to);

// Permission bits of a file the launcher writes, on file systems that have them.
enum class FileMode {
  Readable,    // 0644
  Executable,  // 0755
};
void setFileMode(const std::string& path, FileMode mode);

// Sets both access and modification time.
bool setFileTimeNs(const std::string& path, int64_t ns);

// The text of the last C library error (errno), for messages that embed it.
std::string lastSystemError();

}  // namespace vdh
