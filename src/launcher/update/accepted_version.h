#pragma once
// The newest signed release this installation has accepted: the highest
// manifest version, which stops an older signed manifest from being
// replayed, and the newest signed time seen, before which the clock is not
// believed. Both are kept twice, in versao-aceita.json and beside the hash
// cache's entries: the higher copy counts, so that a copy deleted or spoiled
// never lowers them.

#include <cstdint>
#include <string>

#include "launcher/session/hash_cache.h"

namespace vdh {

struct AcceptedRelease {
  int64_t version = 0;
  int64_t signedTime = 0;  // seconds since 1970, 0 when none was seen
};

// The higher of the two copies: the one in the data folder `dataDir` and the one in `cache`.
AcceptedRelease acceptedRelease(const HashCache& cache, const std::string& dataDir);
// Raises each copy that is below `r`; lowers none. The cache is saved when it changes.
void recordAcceptedRelease(HashCache& cache, const std::string& dataDir, const AcceptedRelease& r);

// The version in versao-aceita.json alone, 0 when none was recorded.
int64_t acceptedVersion(const std::string& dataDir);
// Writes versao-aceita.json with `version` alone.
void recordAcceptedVersion(const std::string& dataDir, int64_t version);

}  // namespace vdh
