#pragma once
// SHA-256 of a whole file, read in blocks: what the launcher's hash cache and
// the publisher both compute for every file they look at, each with a hasher
// the platform made for that file.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/in_file.h"
#include "base/io_block.h"
#include "ports/sha256.h"

namespace vdh {

// A 1 MiB block to read a file into, lent for one hash and kept for the next,
// left uninitialised: allocating, faulting in or zero-filling 1 MiB per file
// would cost more than hashing the small files that make up most of a client.
// The blocks are shared rather than kept per thread, so that short-lived
// threads leave none behind. They are never freed: no more are made than
// hashes ever ran at once, and a thread still hashing while the process ends
// keeps a valid block.
class ReadBlock {
 public:
  static constexpr size_t kSize = 1 << 20;
  ReadBlock() {
    std::lock_guard lock(pool().mu);
    if (pool().free.empty()) {
      block_ = newIoBlock(kSize).release();
    } else {
      block_ = pool().free.back();
      pool().free.pop_back();
    }
  }
  ~ReadBlock() {
    std::lock_guard lock(pool().mu);
    pool().free.push_back(block_);
  }
  ReadBlock(const ReadBlock&) = delete;
  ReadBlock& operator=(const ReadBlock&) = delete;
  char* get() const { return block_; }

 private:
  struct Pool {
    std::mutex mu;
    std::vector<char*> free;
  };
  static Pool& pool() {
    static auto* p = new Pool;
    return *p;
  }
  char* block_;
};

// 64 lower-case hex digits of what `in` holds from where it stands, by `sha`
// (fresh or reset): its first
// `size` bytes, or up to its end when the size is not known (negative).
// Stopping at a known size spares small files the read that only finds the
// end; a file that grew meanwhile is hashed as the size describes it.
// `progress` hears each block's size as it is read.
inline Result<std::string> sha256OfOpenFile(Sha256& sha, InFile& in, int64_t size,
                                            const std::function<void(int64_t)>& progress = {}) {
  constexpr size_t kBlock = ReadBlock::kSize;
  const ReadBlock buf;
  for (int64_t done = 0; size < 0 || done < size;) {
    const size_t want =
        size < 0 ? kBlock : static_cast<size_t>(std::min<int64_t>(kBlock, size - done));
    const int64_t n = in.read(buf.get(), want);
    if (n < 0) return Result<std::string>::failure(Error::plain(in.error()));
    if (n == 0) break;
    sha.update(buf.get(), static_cast<size_t>(n));
    done += n;
    if (progress) progress(n);
  }
  return Result<std::string>::success(sha.hexDigest());
}

// The same for a whole file, named by its path.
inline Result<std::string> sha256OfFile(Sha256& sha, const std::string& path,
                                        const std::function<void(int64_t)>& progress = {}) {
  InFile in;
  if (!in.open(path)) return Result<std::string>::failure(Error::plain(in.error()));
  return sha256OfOpenFile(sha, in, -1, progress);
}

}  // namespace vdh
