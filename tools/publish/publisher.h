#pragma once
// One publish: from a client folder to a server tree that a plain static web
// server can serve as the launcher's server.

#include <string>

#include <vector>
#include "base/error.h"

#include "publish/options.h"
#include "publish/release_changes.h"

namespace vdh::publish {

struct Report {
  int files = 0;    // client files in the manifest
  int hashed = 0;   // files whose SHA-256 had to be computed
  int written = 0;  // files written into the tree
  int removed = 0;  // files removed from the tree
  bool packageBuilt = false;
  long long signedVersion = 0;      // 0: the tree is unsigned
  std::string expiresText;          // when the signed manifest expires, for people
  std::vector<FileChange> changes;  // a dry run's: what the publish would change
};

// A dry run (`o.dryRun`) hashes the client and fills `report.changes`; it writes nothing.
Error publish(const Options& o, Report& report);

// Where the hash cache of the tree at `out` lives: beside it, not served.
std::string cachePathFor(const std::string& out);

}  // namespace vdh::publish
