#pragma once
// The chunk index of a published file: its chunker's parameters and, chunk by
// chunk, the length and a truncated SHA-256. A compact binary file, decoded
// strictly; the manifest authenticates it by its own SHA-256.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "formats/chunker.h"

namespace vdh {

// The first 16 bytes of the chunk's SHA-256.
using ChunkHash = std::array<uint8_t, 16>;

struct ChunkHashOf {
  size_t operator()(const ChunkHash& h) const {
    size_t v = 0;
    for (size_t i = 0; i < sizeof v; ++i) v = (v << 8) | h[i];
    return v;
  }
};

struct IndexedChunk {
  uint32_t length = 0;
  ChunkHash hash{};
};

struct ChunkIndex {
  ChunkerParams params;
  uint64_t fileSize = 0;
  std::vector<IndexedChunk> chunks;
};

std::string encodeChunkIndex(const ChunkIndex& index);
// Refuses anything but a well-formed index: a known version, lengths within
// the chunker's bounds that sum to the file size, and no byte more.
Result<ChunkIndex> decodeChunkIndex(std::string_view bytes);

// Cuts a stream into chunks and names each by its hash, with the caller's
// SHA-256 (the platform's): `update` feeds it, `hexDigest` ends one digest
// and starts the next.
class ChunkHasher {
 public:
  using Update = std::function<void(const char*, size_t)>;
  using HexDigest = std::function<std::string()>;
  using OnChunk = std::function<void(uint64_t offset, const IndexedChunk&)>;

  ChunkHasher(Update update, HexDigest hexDigest, OnChunk onChunk, ChunkerParams p = {});
  void feed(const char* data, size_t n);
  // Ends the last chunk, if any bytes are left in it.
  void finish();

 private:
  void endChunk(uint64_t length);

  Chunker chunker_;
  Update update_;
  HexDigest hexDigest_;
  OnChunk onChunk_;
  uint64_t offset_ = 0;  // where the chunk under way starts
};

// The digest's first 16 bytes, from its hexadecimal text.
ChunkHash chunkHashOfHex(std::string_view hex);

}  // namespace vdh
