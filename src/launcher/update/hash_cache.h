#pragma once
// The hash cache: size, modification time and SHA-256 of every client file
// last hashed, so unchanged files are verified without being read.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "base/error.h"
#include "base/files.h"

namespace vdh {

struct CacheEntry {
  int64_t Size = 0;
  int64_t MTime = 0;  // ns since 1970
  std::string Hash;
};

// SHA-256 of a file, streamed, as 64 lower-case hex digits.
Result<std::string> fileHash(const std::string& path);

class HashCache {
 public:
  using Hasher = std::function<Result<std::string>(const std::string& path)>;

  HashCache();
  // Tests count or slow down hashing through this.
  void setHasher(Hasher h);

  Result<std::string> cachedHash(const std::string& key, const std::string& path);
  // The same for a file whose status was just read.
  Result<std::string> cachedHash(const std::string& key, const std::string& path,
                                 const FileStat& status);
  void store(const std::string& key, CacheEntry e);
  void reset();  // a full check forgets everything
  std::map<std::string, CacheEntry> snapshot() const;

  void load(const std::string& file);
  // The same from the file's text: an unreadable document leaves the cache as it was.
  void loadText(const std::string& text);
  // Never interleaves with another save; written through a temporary file.
  // Writes nothing when the cache holds what the file last read or written holds.
  void save(const std::string& file);

 private:
  // The cache lock: the lookups of every checking task share it.
  mutable std::shared_mutex mu_;
  std::mutex saveMu_;
  std::map<std::string, CacheEntry> map_;
  // Differs from the file last read or written; true until one was read.
  bool changed_ = true;
  Hasher hasher_;
};

}  // namespace vdh
