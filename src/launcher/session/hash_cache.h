#pragma once
// The hash cache: size, modification time and SHA-256 of every client file
// last hashed, so unchanged files are verified without being read. The
// entries hold for the one client folder they were recorded in.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "base/error.h"
#include "base/file_status.h"
#include "base/in_file.h"
#include "ports/sha256.h"

namespace vdh {

struct CacheEntry {
  int64_t Size = 0;
  int64_t MTime = 0;  // ns since 1970
  std::string Hash;

  // Whether the file still has the status its hash was recorded with.
  bool describes(const FileStatus& st) const { return Size == st.size && MTime == st.mtimeNs; }
};

// SHA-256 of a file, streamed, as 64 lower-case hex digits, by a hasher of `make`.
Result<std::string> fileHash(const Sha256Factory& make, const std::string& path);
// The same for an open file's first `size` bytes (to its end when negative).
Result<std::string> fileHash(const Sha256Factory& make, InFile& in, int64_t size);

class HashCache {
 public:
  using Hasher = std::function<Result<std::string>(InFile& in, int64_t size)>;

  // Hashes each file with a hasher of `make`'s.
  explicit HashCache(Sha256Factory make);
  // Tests count or slow down hashing through this.
  void setHasher(Hasher h);

  // The recorded hash while the file's status is the one recorded with it,
  // else the file's hash, then recorded.
  // With nothing recorded for a file, its status is read only once it is open.
  Result<std::string> cachedHash(const std::string& key, const std::string& path);
  // The same for a file `name` of a folder held open, found without walking
  // the folder's path again; by `path` when `folder` is null.
  Result<std::string> cachedHash(const std::string& key, const std::string& path,
                                 const FolderStatusReader* folder, std::string_view name);
  std::optional<CacheEntry> entry(const std::string& key) const;
  Result<std::string> hashAndRecord(const std::string& key, InFile& in);

  void store(const std::string& key, CacheEntry e);
  // The same for a file whose data may not be on the disk yet: the entry
  // counts at once but stays out of the saved file until `flushed`, so that
  // a power cut before then leaves the file to be hashed again instead of
  // vouched for.
  void storeUnflushed(const std::string& key, CacheEntry e);
  void flushed(const std::string& key);
  void reset();  // a full check forgets every entry
  std::map<std::string, CacheEntry> snapshot() const;

  // The entries describe the files of `folder` from now on: those recorded
  // for any other folder (or an unknown one) are forgotten, as another folder
  // with the same names may hold other files of the same size and time.
  void useFolder(const std::string& folder);
  // Numbers other parts of the launcher keep in the same file, beside the
  // entries, so that they outlive the loss of their own file; 0 when none.
  void keepNumber(const std::string& name, int64_t value);
  int64_t keptNumber(const std::string& name) const;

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
  // Looked up and filled by every checking task, once per file; sorted only
  // when saved.
  std::unordered_map<std::string, CacheEntry> map_;
  std::unordered_set<std::string> unflushed_;
  std::string folder_;  // what the entries describe, "" when unknown
  std::map<std::string, int64_t> numbers_;
  // Differs from the file last read or written; true until one was read.
  bool changed_ = true;
  Hasher hasher_;
};

}  // namespace vdh
