#pragma once
// Depth-first walk of a folder tree, names in byte order within each folder,
// the order in which the language packs are applied.

#include <functional>
#include <string>

namespace vdh {

// Calls `onFile` with the full path and the path relative to `root` ("/"-separated)
// of every entry that is not a folder. Entries that cannot be read are passed over;
// the walk ends early when `onFile` returns false. Returns false when it ended early.
bool walkFiles(const std::string& root,
               const std::function<bool(const std::string& full, const std::string& rel)>& onFile);

}  // namespace vdh
