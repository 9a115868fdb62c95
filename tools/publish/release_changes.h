#pragma once
// What a publish changes for the players, file by file, against the manifest
// the tree serves now: what `--dry-run` lists before anything is written.

#include <cstdint>
#include <string>
#include <vector>

#include "formats/manifest.h"
#include "publish/manifest_json.h"

namespace vdh::publish {

struct FileChange {
  enum class Kind { Added, Changed, Removed };
  Kind kind;
  std::string path;  // as the manifest gives it; the launcher build as "launcher/<name>"
  int64_t size = 0;  // what a player downloads: the new size, 0 for a removal
};

// In the served manifest's order, then the new files in the release's; the launcher build last.
std::vector<FileChange> changesBetween(const Manifest& served, const Release& next);

// One line per change and a total, in the publisher's words.
std::string describeChanges(const std::vector<FileChange>& changes);

}  // namespace vdh::publish
