#pragma once
// One range of missing chunks fetched into its place in the side file, each
// chunk checked against the index as soon as its last byte arrives.

#include <cstdint>
#include <functional>
#include <string>

#include "base/cancel.h"
#include "base/trickle_watch.h"
#include "formats/chunk_index.h"
#include "launcher/update/delta_plan.h"
#include "ports/http.h"
#include "ports/sha256.h"

namespace vdh {

using ByteCounter = std::function<void(int64_t)>;

struct RangeFetch {
  std::string url;
  std::string side;
  MissingRange range;
  TrickleRule rule;
};

// Ordered from best to worst: of several, the worst decides.
enum class RangeOutcome {
  Complete,
  Broken,   // the connection failed: the range may be asked again
  Refused,  // the server ignored the range or sent other bytes: no patching
};

// `received` hears every byte written, from the fetching thread.
RangeOutcome fetchRange(HttpClient& http, const Sha256Factory& newSha, const RangeFetch& f,
                        const ChunkIndex& index, const ByteCounter& received,
                        const CancelPtr& cancel);

}  // namespace vdh
