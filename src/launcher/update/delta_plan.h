#pragma once
// Which chunks of a new file the player already holds and where: in place in
// the side file a cut download left, or somewhere in the older copy. The rest
// travel, adjacent ones merged into one range.

#include <cstdint>
#include <string>
#include <vector>

#include "base/cancel.h"
#include "base/error.h"
#include "formats/chunk_index.h"
#include "ports/sha256.h"

namespace vdh {

struct ChunkSource {
  enum class Kind : uint8_t { Remote, InPlace, Local };
  Kind kind = Kind::Remote;
  uint64_t from = 0;  // Local: where the chunk starts in the older copy
};

struct DeltaPlan {
  std::vector<uint64_t> offsets;  // where each chunk starts in the new file
  std::vector<ChunkSource> sources;
  int64_t remoteBytes = 0;
  int64_t heldBytes = 0;  // in place or copied: bytes that do not travel
};

// Chunks [first, end) that travel in one request.
struct MissingRange {
  size_t first = 0;
  size_t end = 0;
  uint64_t start = 0;  // byte offsets in the new file
  uint64_t stop = 0;   // one past the last byte
};

// Reads `side` (where present) for chunks already at their place, then the
// older copy `older` (where present) through the chunker. Fails only when
// cancelled; a file that cannot be read simply offers nothing.
Result<DeltaPlan> planDelta(const ChunkIndex& index, const std::string& older,
                            const std::string& side, const Sha256Factory& newSha,
                            const CancelPtr& cancel);

std::vector<MissingRange> missingRanges(const ChunkIndex& index, const DeltaPlan& plan);

}  // namespace vdh
