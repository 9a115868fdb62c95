/*
 * Walks a folder tree depth first, listing and sorting each folder before visiting its entries. A
 * false from the callback passes up through every level of the recursion and ends the walk.
 */
#include "base/tree_walk.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "base/files.h"

namespace vdh {

namespace {

using FileFn = std::function<bool(const std::string&, const std::string&)>;

std::vector<std::string> sortedNames(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // An error while opening or advancing ends the listing, and the names gathered so far are still
  // used.
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    names.push_back(fromPath(it->path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool walkFolder(const fs::path& dir, const std::string& relDir, const FileFn& onFile) {
  for (const auto& name : sortedNames(dir)) {
    fs::path full = dir / toPath(name);
    std::string rel = relDir.empty() ? name : relDir + "/" + name;
    std::error_code ec;
    // Follows symbolic links, so a link to a folder is entered like a folder.
    auto st = fs::status(full, ec);
    if (ec) continue;
    if (fs::is_directory(st)) {
      if (!walkFolder(full, rel, onFile)) return false;
    } else if (!onFile(fromPath(full), rel)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool walkFiles(const std::string& root, const FileFn& onFile) {
  return walkFolder(toPath(root), "", onFile);
}

}  // namespace vdh
