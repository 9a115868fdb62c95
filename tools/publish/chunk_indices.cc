/*
 * Builds the chunk index of a published file and records it in the release. indexFile first looks
 * in the tree for an index under the file's lower-cased digest; only when none is there, or it
 * does not decode, does buildIndex read the source and the tree receive a new one. Either way the
 * same bytes supply the size and digest put into release.chunks.
 */
#include "publish/chunk_indices.h"

#include "base/files.h"
#include "base/in_file.h"
#include "base/text.h"
#include "formats/chunk_index.h"
#include "ports/platform.h"

namespace vdh::publish {

namespace {

constexpr size_t kBlock = 1 << 20;

Result<std::string> buildIndex(const std::string& source) {
  using R = Result<std::string>;
  InFile in;
  if (!in.open(source)) return R::failure(Error::plain(source + ": " + in.error()));
  const auto sha = osPlatform().createSha256();
  ChunkIndex index;
  ChunkHasher hasher([&](const char* d, size_t n) { sha->update(d, n); },
                     [&] { return sha->hexDigest(); },
                     [&](uint64_t, const IndexedChunk& c) { index.chunks.push_back(c); });
  std::string block(kBlock, '\0');
  for (;;) {
    const int64_t got = in.read(block.data(), block.size());
    if (got < 0) return R::failure(Error::plain(source + ": " + in.error()));
    if (got == 0) break;
    hasher.feed(block.data(), static_cast<size_t>(got));
    index.fileSize += static_cast<uint64_t>(got);
  }
  hasher.finish();
  return R::success(encodeChunkIndex(index));
}

std::string digestOf(const std::string& bytes) {
  const auto sha = osPlatform().createSha256();
  sha->update(bytes.data(), bytes.size());
  return sha->hexDigest();
}

}  // namespace

Error indexFile(TreeWriter& tree, const std::string& source, int64_t deltaMin,
                const Published& file, Release& release, std::set<std::string>& kept) {
  // With a deltaMin of 1000, a file of 999 bytes gets no index and one of 1000 does.
  if (deltaMin <= 0 || file.size < deltaMin) return {};
  const std::string name = lowerAscii(file.sha256);
  const std::string rel = "indices/" + name;
  auto bytes = readWholeFile(tree.path(rel));
  if (!bytes.ok() || !decodeChunkIndex(bytes.value).ok()) {
    auto built = buildIndex(source);
    if (!built.ok()) return built.error;
    if (auto e = tree.put(rel, built.value); e.failed()) return e;
    bytes.value = std::move(built.value);
  }
  kept.insert(name);
  // The key keeps the digest's own letter case because patchableJson looks it up with the same
  // field; only the name on disk is lower-cased.
  release.chunks[file.sha256] =
      ChunksPublished{"/" + rel, static_cast<int64_t>(bytes.value.size()), digestOf(bytes.value)};
  return {};
}

}  // namespace vdh::publish
