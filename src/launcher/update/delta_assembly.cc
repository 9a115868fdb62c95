/*
 * Builds the side file from front to back on one thread while fetching threads write the missing
 * ranges into the same file. LandedRanges is the handover between them: waitFor blocks until a
 * range is there, and stop frees the waiter when it will not come. assembleInOrder walks the
 * chunks in runs of one source and feeds their bytes to a single SHA-256 in file order, so no run
 * may be skipped or reordered. The side file must exist before the assembly starts.
 */
#include "launcher/update/delta_assembly.h"

#include <chrono>
#include <fstream>

#include "base/files.h"
#include "base/in_file.h"
#include "base/path_rules.h"

namespace vdh {

namespace {

constexpr size_t kBlock = 1 << 20;

using Kind = ChunkSource::Kind;

class Assembler {
 public:
  Assembler(const std::string& older, const std::string& side, Sha256& sha, const CancelPtr& cancel)
      : older_(older), side_(side), sha_(sha), cancel_(cancel), block_(kBlock, '\0') {}

  bool open() {
    // Opening for both reading and writing keeps the bytes in place and does not create a missing
    // file. `in_` reads only stretches that `out_` never writes, so bytes still buffered in `out_`
    // cannot be missed.
    out_.open(toPath(side_), std::ios::binary | std::ios::in | std::ios::out);
    return out_ && in_.open(side_);
  }

  // Hashes `length` bytes of the side file at `at`.
  bool hashSide(uint64_t at, uint64_t length) {
    while (length > 0) {
      if (cancel_->cancelled()) return false;
      const size_t n = static_cast<size_t>(std::min<uint64_t>(length, block_.size()));
      // A short read is a failure: otherwise the rest of the block, left from an earlier step,
      // would be hashed as file content.
      if (in_.readAt(at, block_.data(), n) != static_cast<int64_t>(n)) return false;
      sha_.update(block_.data(), n);
      at += n;
      length -= n;
    }
    return true;
  }

  // Copies `length` bytes of the older copy at `from` to `to`, hashing them.
  bool copy(uint64_t from, uint64_t to, uint64_t length) {
    // Opened at the first chunk that needs it, so a file built from its side file and ranges alone
    // needs no older copy.
    if (!olderOpen_ && !(olderOpen_ = olderIn_.open(older_))) return false;
    out_.seekp(static_cast<std::streamoff>(to));
    while (length > 0) {
      if (cancel_->cancelled()) return false;
      const size_t n = static_cast<size_t>(std::min<uint64_t>(length, block_.size()));
      if (olderIn_.readAt(from, block_.data(), n) != static_cast<int64_t>(n)) return false;
      if (!out_.write(block_.data(), static_cast<std::streamsize>(n))) return false;
      sha_.update(block_.data(), n);
      from += n;
      length -= n;
    }
    return true;
  }

  // The last buffered bytes are written here, so a full disk may show only now.
  bool close() {
    out_.close();
    return !out_.fail();
  }

 private:
  const std::string& older_;
  const std::string& side_;
  Sha256& sha_;
  const CancelPtr& cancel_;
  std::string block_;
  std::fstream out_;
  InFile in_;
  InFile olderIn_;
  bool olderOpen_ = false;
};

// Chunks [i, j) that follow each other both here and in the older copy.
size_t localRunEnd(const ChunkIndex& index, const DeltaPlan& plan, size_t i) {
  // Chunks of 100 and 50 bytes found at 1000 and 1100 make one run, which a chunk found at 1150
  // would extend.
  uint64_t next = plan.sources[i].from + index.chunks[i].length;
  size_t j = i + 1;
  while (j < index.chunks.size() && plan.sources[j].kind == Kind::Local &&
         plan.sources[j].from == next) {
    next += index.chunks[j++].length;
  }
  return j;
}

size_t inPlaceRunEnd(const DeltaPlan& plan, size_t i) {
  size_t j = i + 1;
  while (j < plan.sources.size() && plan.sources[j].kind == Kind::InPlace) ++j;
  return j;
}

}  // namespace

void LandedRanges::landed(size_t k) {
  {
    // Set under the lock, so that a waiter between its test and its sleep cannot miss the change.
    std::lock_guard lock(mu_);
    landed_[k] = 1;
  }
  changed_.notify_all();
}

void LandedRanges::stop() {
  {
    std::lock_guard lock(mu_);
    stopped_ = true;
  }
  changed_.notify_all();
}

bool LandedRanges::waitFor(size_t k, const CancelPtr& cancel) {
  std::unique_lock lock(mu_);
  // A cancel from outside does not notify: looked at every little while.
  while (!landed_[k] && !stopped_ && !cancel->cancelled()) {
    changed_.wait_for(lock, std::chrono::milliseconds(20));
  }
  // A range that has landed counts even if the fetches stopped meanwhile.
  return landed_[k] != 0;
}

Assembly assembleInOrder(const std::string& older, const std::string& side, const ChunkIndex& index,
                         const DeltaPlan& plan, const std::vector<MissingRange>& ranges,
                         LandedRanges& landed, Sha256& sha, const std::string& sha256,
                         const CancelPtr& cancel) {
  Assembler a(older, side, sha, cancel);
  if (!a.open()) return Assembly::Failed;
  size_t range = 0;
  for (size_t i = 0; i < index.chunks.size();) {
    size_t j = i + 1;
    bool done = false;
    switch (plan.sources[i].kind) {
      case Kind::Remote: {
        // `ranges` must come from missingRanges for this same plan: each run of Remote chunks is
        // then exactly one range, and the counter stays in step with `i`.
        const MissingRange& r = ranges[range++];
        j = r.end;
        done = landed.waitFor(range - 1, cancel) && a.hashSide(r.start, r.stop - r.start);
        break;
      }
      case Kind::Local:
        j = localRunEnd(index, plan, i);
        done = a.copy(plan.sources[i].from, plan.offsets[i],
                      plan.offsets[j - 1] + index.chunks[j - 1].length - plan.offsets[i]);
        break;
      case Kind::InPlace:
        j = inPlaceRunEnd(plan, i);
        done = a.hashSide(plan.offsets[i],
                          plan.offsets[j - 1] + index.chunks[j - 1].length - plan.offsets[i]);
        break;
    }
    if (!done) return Assembly::Failed;
    i = j;
  }
  // Closed before the verdict, so that Matches is never returned for a file whose last writes
  // failed.
  if (!a.close()) return Assembly::Failed;
  return sameDigest(sha.hexDigest(), sha256) ? Assembly::Matches : Assembly::Differs;
}

}  // namespace vdh
