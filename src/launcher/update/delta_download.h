#pragma once
// A changed file built from the chunks the player already holds plus ranges
// of the file's usual address for the rest: a small edit to a large file
// travels as a few chunks instead of the whole file.

#include <cstdint>
#include <functional>
#include <string>

#include "base/cancel.h"
#include "formats/manifest.h"
#include "launcher/update/delta_range.h"
#include "launcher/update/update_context.h"

namespace vdh {

struct DeltaTarget {
  std::string url;  // the file's usual address, asked for ranges
  std::string sha256;
  int64_t size = 0;
  ChunksRef chunks;
  std::string older;        // the copy held now
  std::string destination;  // built in its side file
};

struct DeltaProgress {
  ByteCounter moved;   // bytes held or received (negative: taken back)
  ByteCounter spared;  // bytes that will not travel (negative: taken back)
};

enum class DeltaOutcome {
  Built,    // the side file holds the new file, its SHA-256 checked
  Broken,   // a transfer failed: another attempt may patch again
  Refused,  // nothing to patch from or with: the file goes whole
  Cancelled,
};

// Whether a patch is worth asking for: an index to fetch and a copy (or a
// side file) to take chunks from.
bool deltaPossible(const std::optional<ChunksRef>& chunks, const std::string& older,
                   const std::string& destination);

DeltaOutcome buildByDelta(const UpdateContext& l, const DeltaTarget& t,
                          const DeltaProgress& progress, const CancelPtr& cancel);

}  // namespace vdh
