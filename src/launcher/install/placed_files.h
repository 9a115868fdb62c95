#pragma once
// The files an install placed in the client folder, brought to the disk before
// the install counts as done: a file system may store a file's size and time
// before its data, and a power cut would then leave empty or short files in a
// folder that looks installed.

#include <set>
#include <string>
#include <vector>

namespace vdh {

class PlacedFiles {
 public:
  // `root` is the install folder: the folders from a file's up to it hold new entries.
  explicit PlacedFiles(std::string root) : root_(std::move(root)) {}

  // `path` was just written: its data starts for the disk now.
  void wrote(const std::string& path);
  // `path` was moved into place from a file whose writeback started when it
  // was written (a staged entry).
  void moved(const std::string& path);
  // Returns once every file added, and the folders that name them, are on the
  // disk; false when a file could not be flushed.
  bool flush() const;

 private:
  std::string root_;
  std::vector<std::string> files_;
  std::set<std::string> folders_;
};

}  // namespace vdh
