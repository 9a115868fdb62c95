#include "formats/chunk_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "ports/platform.h"

namespace vdh {
namespace {

ChunkIndex sample() {
  ChunkIndex index;
  index.fileSize = (16 << 10) + (256 << 10) + 5;
  index.chunks = {{16 << 10, {1, 2, 3}}, {(256 << 10), {4}}, {5, {0xff}}};
  return index;
}

TEST(ChunkIndex, RoundTrips) {
  const ChunkIndex index = sample();
  const auto decoded = decodeChunkIndex(encodeChunkIndex(index));
  ASSERT_TRUE(decoded.ok()) << decoded.error.text;
  EXPECT_EQ(decoded.value.params, index.params);
  EXPECT_EQ(decoded.value.fileSize, index.fileSize);
  ASSERT_EQ(decoded.value.chunks.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(decoded.value.chunks[i].length, index.chunks[i].length);
    EXPECT_EQ(decoded.value.chunks[i].hash, index.chunks[i].hash);
  }
  EXPECT_TRUE(decodeChunkIndex(encodeChunkIndex(ChunkIndex{})).ok());
}

TEST(ChunkIndex, RefusesMalformedIndices) {
  const std::string good = encodeChunkIndex(sample());
  auto with = [&](size_t at, char byte) {
    std::string s = good;
    s[at] = byte;
    return s;
  };
  ChunkIndex tooLong = sample();
  tooLong.chunks[1].length = (256 << 10) + 1;
  tooLong.fileSize += 1;
  ChunkIndex empty = sample();
  empty.chunks[2].length = 0;
  empty.fileSize -= 5;
  ChunkIndex oddAverage = sample();
  oddAverage.params.average = 60000;
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"magic", with(0, 'X')},
      {"version", with(4, 2)},
      {"hash length", with(5, 32)},
      {"parameters", encodeChunkIndex(oddAverage)},
      {"size above the sum", with(18, static_cast<char>(good[18] + 1))},
      {"count above the entries", with(26, 4)},
      {"count below the entries", with(26, 2)},
      {"chunk above maximum", encodeChunkIndex(tooLong)},
      {"empty chunk", encodeChunkIndex(empty)},
      {"cut short", good.substr(0, good.size() - 1)},
      {"trailing byte", good + "x"},
      {"endless varint", good.substr(0, 30) + std::string(8, '\x80')},
      // 16 KiB in four bytes where three say it.
      {"length spelt long",
       good.substr(0, 30) + std::string("\x80\x80\x81\x00", 4) + good.substr(33)},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(decodeChunkIndex(c.bytes).ok()) << c.name;
  }
}

// The hashes the publisher writes are the ones the launcher finds in its
// copy, however the file is read.
TEST(ChunkIndex, HasherNamesChunksByTheirSha256) {
  std::mt19937 gen(9);
  std::string data(1 << 20, '\0');
  for (auto& c : data) c = static_cast<char>(gen());
  auto chunksOf = [&](size_t block) {
    auto sha = osPlatform().createSha256();
    std::vector<std::pair<uint64_t, IndexedChunk>> out;
    ChunkHasher hasher([&](const char* d, size_t n) { sha->update(d, n); },
                       [&] { return sha->hexDigest(); },
                       [&](uint64_t offset, const IndexedChunk& c) {
                         out.push_back({offset, c});
                       });
    for (size_t at = 0; at < data.size(); at += block) {
      hasher.feed(data.data() + at, std::min(block, data.size() - at));
    }
    hasher.finish();
    return out;
  };
  const auto chunks = chunksOf(data.size());
  ASSERT_GT(chunks.size(), 4u);
  const auto sha = osPlatform().createSha256();
  for (const auto& [offset, c] : chunks) {
    sha->update(data.data() + offset, c.length);
    EXPECT_EQ(c.hash, chunkHashOfHex(sha->hexDigest()));
  }
  const auto inBlocks = chunksOf(4099);
  ASSERT_EQ(inBlocks.size(), chunks.size());
  for (size_t i = 0; i < chunks.size(); ++i)
    EXPECT_EQ(inBlocks[i].second.hash, chunks[i].second.hash);
}

}  // namespace
}  // namespace vdh
