/*
 * Decides for each chunk of the new file whether its bytes are in the side file, in the older copy
 * or still on the server. planDelta lays out the offsets, then runs markInPlace before markLocal,
 * since the second searches only for chunks the first left as Remote. A chunk that neither finds
 * stays Remote, and missingRanges joins such neighbours into byte ranges for fetching. Only a
 * cancel makes planning fail; a file that cannot be opened merely adds nothing.
 */
#include "launcher/update/delta_plan.h"

#include <algorithm>
#include <unordered_map>

#include "base/in_file.h"

namespace vdh {

namespace {

constexpr size_t kBlock = 1 << 20;
// Stands for "not seen yet"; no chunk can start at the largest 64-bit offset.
constexpr uint64_t kNowhere = ~uint64_t{0};

Error cancelledError() {
  return Error::cancelled();
}

// Marks the chunks that the side file already holds at their own offsets.
Error markInPlace(const ChunkIndex& index, const std::string& side, const Sha256Factory& newSha,
                  const CancelPtr& cancel, DeltaPlan& plan) {
  InFile in;
  if (!in.open(side)) return {};
  const auto sha = newSha();
  std::string block(kBlock, '\0');
  uint64_t at = 0;
  size_t chunk = 0;
  uint64_t chunkLeft = index.chunks.empty() ? 0 : index.chunks[0].length;
  while (chunk < index.chunks.size()) {
    if (cancel && cancel->cancelled()) return cancelledError();
    const int64_t got = in.readAt(at, block.data(), block.size());
    // A side file that ends inside a chunk leaves that chunk and the later ones Remote.
    if (got <= 0) break;
    size_t used = 0;
    // Blocks and chunks end at different places. With chunks of 600,000 and 700,000 bytes, the
    // first block of 1,048,576 completes the first chunk and gives 448,576 bytes to the second,
    // which takes its last 251,424 from the next block.
    while (used < static_cast<size_t>(got) && chunk < index.chunks.size()) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(chunkLeft, got - used));
      sha->update(block.data() + used, n);
      used += n;
      chunkLeft -= n;
      if (chunkLeft > 0) break;
      // One hasher serves chunk after chunk, which relies on hexDigest() starting it afresh.
      if (chunkHashOfHex(sha->hexDigest()) == index.chunks[chunk].hash) {
        plan.sources[chunk].kind = ChunkSource::Kind::InPlace;
      }
      if (++chunk < index.chunks.size()) chunkLeft = index.chunks[chunk].length;
    }
    at += static_cast<uint64_t>(got);
  }
  return {};
}

// Finds the chunks still missing anywhere in the older copy: only the hashes
// the new file needs are kept, each with the first place it was seen.
Error markLocal(const ChunkIndex& index, const std::string& older, const Sha256Factory& newSha,
                const CancelPtr& cancel, DeltaPlan& plan) {
  // Equal chunks of the new file share one entry, so a single place in the older copy can serve
  // them all.
  std::unordered_map<ChunkHash, uint64_t, ChunkHashOf> wanted;
  for (size_t i = 0; i < index.chunks.size(); ++i) {
    if (plan.sources[i].kind == ChunkSource::Kind::Remote)
      wanted.emplace(index.chunks[i].hash, kNowhere);
  }
  InFile in;
  if (wanted.empty() || !in.open(older)) return {};
  const auto sha = newSha();
  // The older copy is cut with the index's own parameters, as only chunks cut alike can have equal
  // hashes. Its offsets need not match the new file's, so content that has moved is still found.
  ChunkHasher hasher([&](const char* d, size_t n) { sha->update(d, n); },
                     [&] { return sha->hexDigest(); },
                     [&](uint64_t offset, const IndexedChunk& c) {
                       auto it = wanted.find(c.hash);
                       if (it != wanted.end() && it->second == kNowhere) it->second = offset;
                     },
                     index.params);
  std::string block(kBlock, '\0');
  for (;;) {
    if (cancel && cancel->cancelled()) return cancelledError();
    const int64_t got = in.read(block.data(), block.size());
    if (got <= 0) break;
    hasher.feed(block.data(), static_cast<size_t>(got));
  }
  hasher.finish();
  for (size_t i = 0; i < index.chunks.size(); ++i) {
    auto& s = plan.sources[i];
    if (s.kind != ChunkSource::Kind::Remote) continue;
    // at() cannot throw: the hash of each chunk still Remote was entered above.
    const uint64_t from = wanted.at(index.chunks[i].hash);
    if (from != kNowhere) s = {ChunkSource::Kind::Local, from};
  }
  return {};
}

}  // namespace

Result<DeltaPlan> planDelta(const ChunkIndex& index, const std::string& older,
                            const std::string& side, const Sha256Factory& newSha,
                            const CancelPtr& cancel) {
  DeltaPlan plan;
  plan.sources.resize(index.chunks.size());
  plan.offsets.reserve(index.chunks.size());
  uint64_t at = 0;
  for (const auto& c : index.chunks) {
    // Lengths of 100, 50 and 70 give offsets 0, 100 and 150.
    plan.offsets.push_back(at);
    at += c.length;
  }
  if (auto e = markInPlace(index, side, newSha, cancel, plan); e.failed()) {
    return Result<DeltaPlan>::failure(e);
  }
  if (auto e = markLocal(index, older, newSha, cancel, plan); e.failed()) {
    return Result<DeltaPlan>::failure(e);
  }
  for (size_t i = 0; i < index.chunks.size(); ++i) {
    const int64_t length = index.chunks[i].length;
    (plan.sources[i].kind == ChunkSource::Kind::Remote ? plan.remoteBytes : plan.heldBytes) +=
        length;
  }
  return Result<DeltaPlan>::success(std::move(plan));
}

std::vector<MissingRange> missingRanges(const ChunkIndex& index, const DeltaPlan& plan) {
  std::vector<MissingRange> ranges;
  for (size_t i = 0; i < index.chunks.size(); ++i) {
    if (plan.sources[i].kind != ChunkSource::Kind::Remote) continue;
    const uint64_t stop = plan.offsets[i] + index.chunks[i].length;
    // `end` is one past the range's last chunk, so it equals `i` only for a direct neighbour. With
    // the lengths 100, 50 and 70, missing chunks 1 and 2 give one range of bytes 100 to 220, while
    // 0 and 2 give two ranges.
    if (!ranges.empty() && ranges.back().end == i) {
      ranges.back().end = i + 1;
      ranges.back().stop = stop;
    } else {
      ranges.push_back({i, i + 1, plan.offsets[i], stop});
    }
  }
  return ranges;
}

}  // namespace vdh
