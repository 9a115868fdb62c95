#pragma once
// The download side files (".part") left in the client's folders, each folder
// listed once: asking the file system about every checked file would cost a
// call per file where a listing costs one per folder.

#include <map>
#include <mutex>
#include <set>
#include <string>

namespace vdh {

class SideFiles {
 public:
  // True when `file` has a side file beside it. Safe from several threads.
  bool besides(const std::string& file);

 private:
  const std::set<std::string>& namesIn(const std::string& folder);

  std::mutex mu_;
  std::map<std::string, std::set<std::string>> folders_;  // side file names per folder
};

// The side file a download of `file` writes before it is put in place.
std::string sideFileOf(const std::string& file);

}  // namespace vdh
