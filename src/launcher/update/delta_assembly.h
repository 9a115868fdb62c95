#pragma once
// The new file put together in the side file in order, while it is hashed:
// chunks already in place are read, chunks of the older copy are copied and
// missing ranges are read back as soon as they land, so that the one pass
// over the file both builds it and checks its SHA-256.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "base/cancel.h"
#include "formats/chunk_index.h"
#include "launcher/update/delta_plan.h"
#include "ports/sha256.h"

namespace vdh {

// Which missing ranges are in the side file, told by the threads that fetch
// them to the one that assembles.
class LandedRanges {
 public:
  explicit LandedRanges(size_t count) : landed_(count, 0) {}
  void landed(size_t k);
  // Nothing more lands: a fetch failed.
  void stop();
  // False when the fetches stopped or `cancel` fired before range k landed.
  bool waitFor(size_t k, const CancelPtr& cancel);

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  std::vector<char> landed_;
  bool stopped_ = false;
};

enum class Assembly { Matches, Differs, Failed };

Assembly assembleInOrder(const std::string& older, const std::string& side, const ChunkIndex& index,
                         const DeltaPlan& plan, const std::vector<MissingRange>& ranges,
                         LandedRanges& landed, Sha256& sha, const std::string& sha256,
                         const CancelPtr& cancel);

}  // namespace vdh
