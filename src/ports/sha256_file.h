#pragma once
// SHA-256 of a whole file, read in blocks: what the launcher's hash cache and
// the publisher both compute for every file they look at. Inline, so that it
// lands in its callers, which link the platform's Sha256 after them.

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "base/error.h"
#include "base/files.h"
#include "ports/sha256.h"

namespace vdh {

// 64 lower-case hex digits; `progress` hears each block's size as it is read.
inline Result<std::string> sha256OfFile(const std::string& path,
                                        const std::function<void(int64_t)>& progress = {}) {
  std::ifstream in(toPath(path), std::ios::binary);
  if (!in) return Result<std::string>::failure(Error::plain(lastSystemError()));
  Sha256 sha;
  // One block per thread, left uninitialised: allocating, faulting in or
  // zero-filling 1 MiB per file would cost more than hashing the small files
  // that make up most of a client.
  constexpr size_t kBlock = 1 << 20;
  thread_local const auto buf = std::make_unique_for_overwrite<char[]>(kBlock);
  while (in) {
    in.read(buf.get(), static_cast<std::streamsize>(kBlock));
    const auto n = in.gcount();
    if (n <= 0) continue;
    sha.update(buf.get(), static_cast<size_t>(n));
    if (progress) progress(static_cast<int64_t>(n));
  }
  if (in.bad()) return Result<std::string>::failure(Error::plain(lastSystemError()));
  return Result<std::string>::success(sha.hexDigest());
}

}  // namespace vdh
