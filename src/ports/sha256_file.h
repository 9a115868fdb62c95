#pragma once
// SHA-256 of a whole file, read in blocks: what the launcher's hash cache and
// the publisher both compute for every file they look at. Inline, so that it
// lands in its callers, which link the platform's Sha256 after them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/error.h"
#include "base/in_file.h"
#include "ports/sha256.h"

namespace vdh {

// 64 lower-case hex digits; `progress` hears each block's size as it is read.
inline Result<std::string> sha256OfFile(const std::string& path,
                                        const std::function<void(int64_t)>& progress = {}) {
  InFile in;
  if (!in.open(path)) return Result<std::string>::failure(Error::plain(in.error()));
  Sha256 sha;
  // One block per thread, left uninitialised: allocating, faulting in or
  // zero-filling 1 MiB per file would cost more than hashing the small files
  // that make up most of a client.
  constexpr size_t kBlock = 1 << 20;
  thread_local const auto buf = std::make_unique_for_overwrite<char[]>(kBlock);
  for (;;) {
    const int64_t n = in.read(buf.get(), kBlock);
    if (n < 0) return Result<std::string>::failure(Error::plain(in.error()));
    if (n == 0) break;
    sha.update(buf.get(), static_cast<size_t>(n));
    if (progress) progress(n);
  }
  return Result<std::string>::success(sha.hexDigest());
}

}  // namespace vdh
