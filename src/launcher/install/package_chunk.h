#pragma once
// One ranged request of the package download: appends what arrives to the
// partial file, feeding the digest and the meter.

#include <cstdint>
#include <string>

#include "base/cancel.h"
#include "base/error.h"
#include "launcher/install/install_context.h"
#include "launcher/install/install_meter.h"
#include "launcher/install/package_follower.h"
#include "ports/sha256.h"

namespace vdh {

struct PackageChunk {
  std::string url;
  std::string partial;  // the partial file
  int64_t size = 0;     // the package size S
  Sha256* digest = nullptr;
  InstallMeter* meter = nullptr;
  PackageFollower* follower = nullptr;  // told of every byte held, when there is one
};

struct ChunkResult {
  int64_t written = 0;  // bytes this chunk wrote
  Error error;          // Fatal kind: no retry can mend it
};

// `held` is the length of the partial file; the chunk advances it as it writes.
ChunkResult baixarTrecho(const InstallContext& l, const CancelPtr& ctx, const PackageChunk& t,
                         int64_t& held);

}  // namespace vdh
