/*
 * Feeds generated byte strings through a Chunker and checks where its cuts fall. cutsOf turns a
 * string into a rising list of chunk ends, and the tests hold such lists against the bounds in
 * kParams, against an expected average, against the same data fed in other block sizes, and
 * against the data after an insertion. Random input comes from fixed seeds, so a failing run can
 * be repeated with the same bytes.
 */
#include "formats/chunker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vdh {
namespace {

constexpr ChunkerParams kParams;

std::string randomBytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen());
  return s;
}

// The ends of the chunks of `data` (the last one is the file's end), fed in
// blocks of `block` bytes.
std::vector<uint64_t> cutsOf(const std::string& data, size_t block) {
  Chunker chunker;
  std::vector<uint64_t> ends;
  uint64_t at = 0;
  for (size_t start = 0; start < data.size(); start += block) {
    const size_t n = std::min(block, data.size() - start);
    const auto* p = reinterpret_cast<const uint8_t*>(data.data() + start);
    size_t used = 0;
    // A cut can end a scan before the block is used up, so the rest of the block is offered again.
    // The loop ends only if each call takes at least one byte.
    while (used < n) {
      const auto step = chunker.scan(p + used, n - used);
      used += step.taken;
      at += step.taken;
      if (step.cut) ends.push_back(at);
    }
  }
  // Bytes left after the last cut form the final chunk. The check avoids listing the same end
  // twice when the data stops right on a cut, and leaves the list empty for empty data.
  if (chunker.pending() > 0) ends.push_back(at);
  return ends;
}

std::string motif(const std::string& m, size_t n) {
  std::string s;
  while (s.size() < n) s += m;
  // Cuts the last repetition short, so the length is exactly n. An empty m would never get the
  // loop above to its end.
  s.resize(n);
  return s;
}

struct Case {
  const char* name;
  std::string data;
};

TEST(Chunker, CutsEveryKindOfFileWithinBounds) {
  const Case cases[] = {
      {"empty", ""},
      {"one byte", "x"},
      {"below minimum", randomBytes(kParams.min - 1, 1)},
      {"exactly maximum", randomBytes(kParams.max, 2)},
      {"random", randomBytes(8 << 20, 3)},
      {"all zeros", std::string(3 << 20, '\0')},
      {"short motif", motif("Vordhelm!", 3 << 20)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto ends = cutsOf(c.data, 1 << 20);
    uint64_t start = 0;
    for (size_t i = 0; i < ends.size(); ++i) {
      const uint64_t length = ends[i] - start;
      EXPECT_GT(length, 0u);
      EXPECT_LE(length, kParams.max);
      // The last chunk is exempt from the minimum because the data may simply run out: "one byte"
      // gives a single chunk of length 1.
      if (i + 1 < ends.size()) {
        EXPECT_GE(length, kParams.min);
      }
      start = ends[i];
    }
    EXPECT_EQ(start, c.data.size());
  }
}

TEST(Chunker, RandomDataAveragesNearTheTarget) {
  const std::string data = randomBytes(32 << 20, 4);
  const auto ends = cutsOf(data, 1 << 20);
  const double average = static_cast<double>(data.size()) / static_cast<double>(ends.size());
  EXPECT_GT(average, kParams.average * 0.6);
  EXPECT_LT(average, kParams.average * 1.6);
}

TEST(Chunker, RepeatedBytesGiveMaximalChunks) {
  for (const auto& data : {std::string(2 << 20, '\0'), motif("ab", 2 << 20)}) {
    const auto ends = cutsOf(data, 1 << 20);
    // With no content to cut on, each chunk should run to the maximum. The division must come out
    // even, or a shorter last chunk would add one to the count.
    EXPECT_EQ(ends.size(), (2u << 20) / kParams.max);
  }
}

TEST(Chunker, BlockSizesDoNotMoveTheCuts) {
  const std::string data = randomBytes(3 << 20, 5);
  const auto whole = cutsOf(data, data.size());
  // Blocks of one byte make the chunker carry its state across every call; 7 and 65537 keep block
  // edges away from round offsets.
  for (size_t block : {1u, 7u, 4096u, 65537u, 1u << 20}) {
    EXPECT_EQ(cutsOf(data, block), whole) << "blocks of " << block;
  }
}

TEST(Chunker, AnInsertionMovesOnlyNearbyCuts) {
  const std::string before = randomBytes(16 << 20, 6);
  const size_t at = before.size() / 3;
  std::string after = before;
  after.insert(at, randomBytes(100, 7));
  const auto old = cutsOf(before, 1 << 20);
  const auto now = cutsOf(after, 1 << 20);
  // Cuts before the insertion stay, cuts well after it shift by its length.
  size_t moved = 0;
  for (uint64_t cut : old) {
    // The insertion point is 16777216 / 3 = 5592405, so a cut at 5592405 is looked for unchanged
    // and one at 5592406 is looked for at 5592506.
    const uint64_t expected = cut <= at ? cut : cut + 100;
    if (std::find(now.begin(), now.end(), expected) == now.end()) ++moved;
  }
  EXPECT_LE(moved, 2u);
  // Makes sure there are enough cuts for two moved ones to count as few.
  EXPECT_GE(old.size(), 100u);
}

}  // namespace
}  // namespace vdh
