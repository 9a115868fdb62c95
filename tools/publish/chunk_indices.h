#pragma once
// The chunk indices of a tree: for every large file, "indices/<its SHA-256>",
// so that a launcher holding an older copy fetches only the chunks it lacks.

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "base/error.h"
#include "publish/manifest_json.h"
#include "publish/tree_writer.h"

namespace vdh::publish {

// Gives `file` (its content at `source`) its index in `release.chunks` when
// it is at least `deltaMin` bytes (0: never), writing it only when the tree
// lacks it: the name is the content's digest, so an index there is the right
// one. `kept` gathers the names the tree must keep.
Error indexFile(TreeWriter& tree, const std::string& source, int64_t deltaMin,
                const Published& file, Release& release, std::set<std::string>& kept);

}  // namespace vdh::publish
