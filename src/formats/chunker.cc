#include "formats/chunker.h"

#include <algorithm>
#include <array>
#include <bit>

namespace vdh {

namespace {

// A fixed table: publisher and launcher must cut alike, on every build.
constexpr std::array<uint64_t, 256> gearTable() {
  std::array<uint64_t, 256> table{};
  uint64_t state = 0x5644484348554e4bULL;
  for (auto& entry : table) {
    state += 0x9e3779b97f4a7c15ULL;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    entry = z ^ (z >> 31);
  }
  return table;
}

constexpr std::array<uint64_t, 256> kGear = gearTable();

// The gear hash shifts left, so its high bits depend on the most bytes: the
// masks take them from the top.
constexpr uint64_t topBits(int bits) {
  return bits <= 0 ? 0 : ~uint64_t{0} << (64 - bits);
}

}  // namespace

Chunker::Chunker(ChunkerParams p) : p_(p) {
  const int bits = std::countr_zero(p.average);
  // Two bits either side of the average: chunk sizes gather close to it.
  strictMask_ = topBits(bits + 2);
  looseMask_ = topBits(bits - 2);
}

Chunker::Step Chunker::cutAfter(size_t taken) {
  hash_ = 0;
  length_ = 0;
  return {taken, true};
}

Chunker::Step Chunker::scan(const uint8_t* data, size_t n) {
  size_t i = 0;
  // The first bytes of a chunk can never end it: passed over unhashed.
  if (length_ < p_.min) {
    const size_t skip = static_cast<size_t>(std::min<uint64_t>(p_.min - length_, n));
    i += skip;
    length_ += skip;
  }
  // In locals: the bytes may alias the members, which would otherwise be
  // stored and loaded again at every byte.
  uint64_t hash = hash_;
  const uint64_t start = length_ - i;  // the chunk's length before data[0]
  const size_t toAverage =
      static_cast<size_t>(std::min<uint64_t>(n, start < p_.average ? p_.average - start : 0));
  for (; i < toAverage; ++i) {
    hash = (hash << 1) + kGear[data[i]];
    if ((hash & strictMask_) == 0) return cutAfter(i + 1);
  }
  const size_t toMax =
      static_cast<size_t>(std::min<uint64_t>(n, start < p_.max ? p_.max - start : 0));
  for (; i < toMax; ++i) {
    hash = (hash << 1) + kGear[data[i]];
    if ((hash & looseMask_) == 0 || (i + 1 == toMax && start + toMax == p_.max)) {
      return cutAfter(i + 1);
    }
  }
  hash_ = hash;
  length_ = start + n;
  return {n, false};
}

}  // namespace vdh
