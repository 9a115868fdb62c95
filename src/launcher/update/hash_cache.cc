#include "launcher/update/hash_cache.h"

#include <fstream>
#include <memory>
#include <vector>

#include "base/files.h"
#include "base/json.h"
#include "base/json_depth.h"
#include "base/json_strict.h"
#include "ports/sha256_file.h"

namespace vdh {

Result<std::string> fileHash(const std::string& path) {
  return sha256OfFile(path);
}

HashCache::HashCache() : hasher_(fileHash) {}

void HashCache::setHasher(Hasher h) {
  hasher_ = std::move(h);
}

Result<std::string> HashCache::cachedHash(const std::string& key, const std::string& path) {
  auto st = statFile(path);
  if (!st.ok()) return Result<std::string>::failure(st.error);
  {
    std::lock_guard lock(mu_);
    auto it = map_.find(key);
    if (it != map_.end() && it->second.Size == st.value.size &&
        it->second.MTime == st.value.mtimeNs) {
      return Result<std::string>::success(it->second.Hash);
    }
  }
  auto h = hasher_(path);
  if (!h.ok()) return h;
  store(key, CacheEntry{st.value.size, st.value.mtimeNs, h.value});
  return h;
}

void HashCache::store(const std::string& key, CacheEntry e) {
  std::lock_guard lock(mu_);
  map_[key] = std::move(e);
}

void HashCache::reset() {
  std::lock_guard lock(mu_);
  map_.clear();
}

std::map<std::string, CacheEntry> HashCache::snapshot() const {
  std::lock_guard lock(mu_);
  return map_;
}

namespace {

// A member of the wrong type leaves that field at its zero value while the rest loads.
CacheEntry decodeEntry(const nlohmann::json& v) {
  CacheEntry e;
  if (!v.is_object()) return e;
  for (const auto& [key, member] : v.items()) {
    if (sameKey(key, "size") && !readInt64(member, e.Size)) e.Size = 0;
    if (sameKey(key, "mtime") && !readInt64(member, e.MTime)) e.MTime = 0;
    if (sameKey(key, "hash") && !readString(member, e.Hash)) e.Hash.clear();
  }
  return e;
}

}  // namespace

void HashCache::load(const std::string& file) {
  auto text = readWholeFile(file);
  if (text.ok()) loadText(text.value);
}

void HashCache::loadText(const std::string& text) {
  // The plain document: the ordered one would make a large load quadratic.
  if (!jsonNestingWithin(text)) return;
  auto doc = nlohmann::json::parse(text, nullptr, false);
  if (!doc.is_object()) return;
  std::map<std::string, CacheEntry> loaded;
  for (const auto& [key, v] : doc.items()) loaded[key] = decodeEntry(v);
  std::lock_guard lock(mu_);
  map_ = std::move(loaded);
}

void HashCache::save(const std::string& file) {
  // One save at a time, each taking its snapshot only once it holds the turn:
  // the file then always ends with the newest state, and through the
  // temporary file a failed or overlapping save never leaves it truncated.
  std::lock_guard turn(saveMu_);
  std::string text;
  {
    std::lock_guard lock(mu_);
    // Sorted keys and logarithmic inserts: the ordered variant would make a
    // large client's save quadratic.
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, e] : map_) {
      doc[key] = {{"size", e.Size}, {"mtime", e.MTime}, {"hash", e.Hash}};
    }
    text = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  writeFileAtomic(file, text);
}

}  // namespace vdh
