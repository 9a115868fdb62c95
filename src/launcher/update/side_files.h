#pragma once
// The download side files (".part") left in the client's folders, each folder
// listed once: asking the file system about every checked file would cost a
// call per file where a listing costs one per folder.

#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace vdh {

class SideFiles {
 public:
  // True when `file` has a side file beside it. Safe from several threads.
  bool besides(const std::string& file);

 private:
  using Names = std::set<std::string, std::less<>>;

  // Lookups from every checking task share it; listing a new folder takes it alone.
  std::shared_mutex mu_;
  // Per folder, the names of the files that have a side file.
  std::map<std::string, Names, std::less<>> folders_;
};

// The side file a download of `file` writes before it is put in place.
std::string sideFileOf(const std::string& file);

}  // namespace vdh
