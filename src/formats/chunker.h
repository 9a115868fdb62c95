#pragma once
// Content-defined chunking: cut points chosen by the bytes themselves (a gear
// hash with normalised cut points), so that an edit moves only the cuts near
// it and the rest of a file keeps the chunks an older copy already has.

#include <cstddef>
#include <cstdint>

namespace vdh {

struct ChunkerParams {
  uint32_t min = 16 << 10;
  uint32_t average = 64 << 10;
  uint32_t max = 256 << 10;

  bool operator==(const ChunkerParams&) const = default;
};

// Streams a file of any size: the cuts are the same whatever the sizes of the
// blocks it is fed in.
class Chunker {
 public:
  // `p` must hold min <= average <= max, average a power of two, min >= 64.
  explicit Chunker(ChunkerParams p = {});

  struct Step {
    size_t taken = 0;  // bytes of the block that belong to the chunk under way
    bool cut = false;  // the chunk ends after them
  };
  // Looks at the block until the chunk under way ends or the block does.
  Step scan(const uint8_t* data, size_t n);
  // Bytes of the chunk under way (the last chunk of a file when it ends).
  uint64_t pending() const { return length_; }

 private:
  Step cutAfter(size_t taken);

  ChunkerParams p_;
  uint64_t strictMask_ = 0;  // below the average: cuts are rarer
  uint64_t looseMask_ = 0;   // from the average on: cuts come sooner
  uint64_t hash_ = 0;
  uint64_t length_ = 0;
};

}  // namespace vdh
