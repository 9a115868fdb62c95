/*
 * Builds a file in its side file out of chunks already held and ranges fetched from the server.
 * buildByDelta fetches and checks the chunk index, plans the source of each chunk and sets the
 * side file's size; pool tasks then fetch the ranges while the calling thread assembles. Both
 * sides share the landed ranges and one cancel context, so a failure on either side ends the
 * other. An attempt that does not end in Built takes back the progress it reported.
 */
#include "launcher/update/delta_download.h"

#include <atomic>
#include <fstream>
#include <memory>
#include <optional>

#include "base/files.h"
#include "base/in_file.h"
#include "base/path_rules.h"
#include "base/trickle_watch.h"
#include "base/worker_pool.h"
#include "formats/chunk_index.h"
#include "launcher/session/download_rule.h"
#include "launcher/session/server_get.h"
#include "launcher/update/delta_assembly.h"
#include "launcher/update/delta_plan.h"
#include "launcher/update/delta_range.h"
#include "launcher/update/side_files.h"

namespace vdh {

namespace {

// An index lists ~20 bytes per chunk of at least 16 KiB: 8 MiB covers 6 GiB
// even in the smallest chunks; a larger one is not worth the wait.
constexpr int64_t kLargestIndex = 8 << 20;

// The path is appended to the server's address, so the leading slash ends the host part, and the
// short list of characters leaves no room for a query, an escape or a user name. Two dots are
// refused anywhere, even inside a name such as "/a..b".
bool plainIndexPath(const std::string& p) {
  if (p.size() < 2 || p[0] != '/' || p.find("..") != std::string::npos) return false;
  for (char c : p) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '/' || c == '-' || c == '_' || c == '.';
    if (!safe) return false;
  }
  return true;
}

std::optional<ChunkIndex> fetchIndex(const UpdateContext& l, const DeltaTarget& t) {
  // Path and Size are used here as they come; the checks on them are in deltaPossible, which has
  // to be asked first.
  const ChunksRef& ref = t.chunks;
  // The index is small, and a manifest's time limit suits it.
  auto got = httpGet(*l.http, l.settings.server + ref.Path, l.timings.manifestLimit,
                     static_cast<size_t>(ref.Size));
  if (!got.ok() || !got.value.complete || static_cast<int64_t>(got.value.data.size()) != ref.Size) {
    return std::nullopt;
  }
  const auto sha = l.platform.createSha256();
  sha->update(got.value.data.data(), got.value.data.size());
  if (!sameDigest(sha->hexDigest(), ref.SHA256)) return std::nullopt;
  auto index = decodeChunkIndex(got.value.data);
  // Chunks cut with other parameters would have other borders than the ones found here in the
  // older copy, and a differing file size would not fit the side file, which is set to the
  // manifest's size.
  if (!index.ok() || index.value.params != ChunkerParams{} ||
      index.value.fileSize != static_cast<uint64_t>(t.size)) {
    return std::nullopt;
  }
  return std::move(index.value);
}

// The side file at the new file's size, its bytes in place kept.
bool prepareSide(const std::string& side, int64_t size) {
  makeDirs(parentDir(side));
  {
    // Append mode creates a missing file without emptying an existing one; resize_file needs the
    // file to exist. It then cuts a longer file and fills a shorter one with zeros.
    std::ofstream create(toPath(side), std::ios::binary | std::ios::app);
    if (!create) return false;
  }
  std::error_code ec;
  fs::resize_file(toPath(side), static_cast<uintmax_t>(size), ec);
  return !ec;
}

// Starts every missing range, up to `downloads_simultaneos` at once; the
// first that fails stops the others and leaves its outcome in `worst`.
void startFetches(const UpdateContext& l, const DeltaTarget& t, const ChunkIndex& index,
                  const std::vector<MissingRange>& ranges, const std::string& side,
                  const ByteCounter& moved, const CancelPtr& cancel, WorkerPool& pool,
                  std::atomic<int>& worst, LandedRanges& landed) {
  // The tasks hold most arguments by reference, so these must outlive the pool's work; `cancel`
  // and `rule` are copied into them.
  const TrickleRule rule =
      downloadRule(l.settings, l.timings, l.timings.downloadStall, downloadsAtOnce(l.settings));
  pool.startEach(
      ranges.size(),
      [&l, &t, &index, &ranges, &side, &moved, cancel, rule, &worst, &landed](size_t k, unsigned) {
        const RangeFetch fetch{t.url, side, ranges[k], rule};
        const auto outcome = static_cast<int>(
            fetchRange(*l.http, l.platform.createSha256, fetch, index, moved, cancel));
        if (outcome == static_cast<int>(RangeOutcome::Complete)) {
          landed.landed(k);
          return;
        }
        // Keeps the highest outcome when several tasks fail at once: a failed exchange reloads
        // `seen`, and the loop ends once it is no lower than ours. This needs RangeOutcome's
        // values to rise from Complete to the worst.
        int seen = worst.load();
        while (outcome > seen && !worst.compare_exchange_weak(seen, outcome)) {
        }
        // stop() wakes the assembling thread, which may be waiting for this very range; the cancel
        // ends the other fetches.
        landed.stop();
        cancel->cancel();
      },
      cancel);
}

DeltaOutcome outcomeOf(RangeOutcome r) {
  switch (r) {
    case RangeOutcome::Complete:
      return DeltaOutcome::Built;
    case RangeOutcome::Broken:
      return DeltaOutcome::Broken;
    case RangeOutcome::Refused:
      return DeltaOutcome::Refused;
  }
  return DeltaOutcome::Refused;
}

}  // namespace

bool deltaPossible(const std::optional<ChunksRef>& chunks, const std::string& older,
                   const std::string& destination) {
  if (!chunks || chunks->Size <= 0 || chunks->Size > kLargestIndex || chunks->SHA256.empty() ||
      !plainIndexPath(chunks->Path)) {
    return false;
  }
  auto held = statFile(older);
  if (held.ok() && !held.value.isDir && held.value.size > 0) return true;
  // What an earlier attempt left in the side file is enough by itself, even with no older copy.
  auto side = statFile(sideFileOf(destination));
  return side.ok() && !side.value.isDir && side.value.size > 0;
}

DeltaOutcome buildByDelta(const UpdateContext& l, const DeltaTarget& t,
                          const DeltaProgress& progress, const CancelPtr& cancel) {
  if (!l.http) return DeltaOutcome::Refused;
  auto index = fetchIndex(l, t);
  if (!index) return DeltaOutcome::Refused;
  const std::string side = sideFileOf(t.destination);
  // A child context lets this attempt stop its own work without cancelling the caller's, which is
  // how the end of this function tells the two apart.
  CancelPtr delta = cancel ? cancel->child() : CancelContext::root();
  // planDelta fails only when cancelled; files it cannot open just leave more chunks to fetch.
  auto plan = planDelta(*index, t.older, side, l.platform.createSha256, delta);
  if (!plan.ok()) {
    delta->cancel();
    return DeltaOutcome::Cancelled;
  }
  // Nothing held: ranges would only cost more requests than one whole body.
  if (plan.value.heldBytes == 0 || !prepareSide(side, t.size)) {
    delta->cancel();
    return DeltaOutcome::Refused;
  }
  // Bytes held count as spared where someone counts them, else as moved: the
  // progress ends at the file's size either way.
  int64_t reported = progress.spared ? 0 : plan.value.heldBytes;
  if (progress.spared) {
    progress.spared(plan.value.heldBytes);
  } else if (progress.moved) {
    progress.moved(plan.value.heldBytes);
  }
  std::atomic<int64_t> received{0};
  // Called from the fetching tasks, possibly several at once, hence the atomic count;
  // progress.moved has to bear that too.
  const ByteCounter moved = [&](int64_t n) {
    received += n;
    if (progress.moved) progress.moved(n);
  };
  const auto ranges = missingRanges(*index, plan.value);
  std::atomic<int> worst{static_cast<int>(RangeOutcome::Complete)};
  LandedRanges landed(ranges.size());
  const auto sha = l.platform.createSha256();
  Assembly assembly = Assembly::Failed;
  {
    // At least one worker even with nothing missing, and no more than there are ranges: 3 ranges
    // with 4 downloads allowed give 3. The limit must be at least 1 for the clamp to be valid.
    WorkerPool pool(static_cast<unsigned>(
        std::clamp<size_t>(ranges.size(), 1, static_cast<size_t>(downloadsAtOnce(l.settings)))));
    startFetches(l, t, *index, ranges, side, moved, delta, pool, worst, landed);
    assembly =
        assembleInOrder(t.older, side, *index, plan.value, ranges, landed, *sha, t.sha256, delta);
    // Without this, the wait below would sit through downloads that nobody will use.
    if (assembly != Assembly::Matches) delta->cancel();
    pool.wait();
  }
  delta->cancel();
  const auto fetched = static_cast<RangeOutcome>(worst.load());
  DeltaOutcome outcome = DeltaOutcome::Built;
  // The order matters: an outside cancel also makes fetches and assembly fail, and a failed fetch
  // also fails the assembly. Only when both are ruled out does the fault lie with the patch
  // itself, and the file goes whole.
  if (cancel && cancel->cancelled()) {
    outcome = DeltaOutcome::Cancelled;
  } else if (fetched != RangeOutcome::Complete) {
    outcome = outcomeOf(fetched);
  } else if (assembly != Assembly::Matches) {
    outcome = DeltaOutcome::Refused;
  }
  if (outcome != DeltaOutcome::Built) {
    // With 900 bytes held and 100 received, `moved` takes back 1000 if nobody counts spared bytes;
    // otherwise `moved` takes back 100 and `spared` 900.
    reported += received.load();
    if (progress.moved) progress.moved(-reported);
    if (progress.spared) progress.spared(-plan.value.heldBytes);
  }
  return outcome;
}

}  // namespace vdh
