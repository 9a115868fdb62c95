#pragma once
// Remembers the SHA-256 of every published file with the size and time it had,
// so that a new publish hashes only what changed. Kept beside the output tree,
// never inside it, so that the web server does not serve it.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "base/error.h"

namespace vdh::publish {

struct Known {
  int64_t size = 0;
  int64_t mtimeNs = 0;
  std::string sha256;
};

class HashStore {
 public:
  explicit HashStore(std::string path) : path_(std::move(path)) {}
  void load();  // a missing or unreadable file just means nothing is known
  Error save() const;

  // The file's hash: remembered when size and time still match, else computed.
  // `head`, when given, receives the file's first kKeyHeadBytes: taken from
  // the hashing read, or read alone when the hash was remembered.
  Result<std::string> hash(const std::string& file, int64_t size, int64_t mtimeNs,
                           const std::function<void(int64_t)>& progress,
                           std::string* head = nullptr);
  int hashed() const { return hashed_; }

  // What was recorded of the package, keyed by a digest of its inputs.
  std::map<std::string, std::string> package;

 private:
  std::string path_;
  std::map<std::string, Known> files_;
  std::map<std::string, Known> used_;  // what this publish asked for: all that is saved
  int hashed_ = 0;
};

// SHA-256 of a whole file, read in blocks; `head`, when given, receives its
// first kKeyHeadBytes from the first block.
Result<std::string> hashFile(const std::string& file, const std::function<void(int64_t)>& progress,
                             std::string* head = nullptr);

}  // namespace vdh::publish
