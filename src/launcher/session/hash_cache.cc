#include "launcher/session/hash_cache.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <memory>
#include <vector>

#include "base/files.h"
#include "base/json.h"
#include "base/json_depth.h"
#include "base/json_events.h"
#include "base/json_strict.h"
#include "ports/sha256_file.h"

namespace vdh {

Result<std::string> fileHash(const Sha256Factory& make, const std::string& path) {
  return sha256OfFile(*make(), path);
}

Result<std::string> fileHash(const Sha256Factory& make, InFile& in, int64_t size) {
  return sha256OfOpenFile(*make(), in, size);
}

HashCache::HashCache(Sha256Factory make)
    : hasher_([make = std::move(make)](InFile& in, int64_t size) {
        return fileHash(make, in, size);
      }) {}

void HashCache::setHasher(Hasher h) {
  hasher_ = std::move(h);
}

Result<std::string> HashCache::cachedHash(const std::string& key, const std::string& path) {
  return cachedHash(key, path, nullptr, {});
}

Result<std::string> HashCache::cachedHash(const std::string& key, const std::string& path,
                                          const FolderStatusReader* folder, std::string_view name) {
  if (auto known = entry(key)) {
    auto st = folder ? folder->read(name) : readFileStatus(path);
    if (!st.ok()) return Result<std::string>::failure(st.error);
    if (known->describes(st.value)) return Result<std::string>::success(std::move(known->Hash));
  }
  InFile in;
  if (!(folder ? in.open(*folder, name) : in.open(path))) {
    return Result<std::string>::failure(Error::plain(in.error()));
  }
  return hashAndRecord(key, in);
}

std::optional<CacheEntry> HashCache::entry(const std::string& key) const {
  std::shared_lock lock(mu_);
  auto it = map_.find(key);
  if (it == map_.end()) return std::nullopt;
  return it->second;
}

// The status comes from the open file, so it describes the bytes hashed even
// when the name is replaced meanwhile. A folder is read to its end, where the
// system refuses it.
Result<std::string> HashCache::hashAndRecord(const std::string& key, InFile& in) {
  auto st = in.status();
  if (!st.ok()) return Result<std::string>::failure(st.error);
  auto h = hasher_(in, st.value.isDir ? -1 : st.value.size);
  if (!h.ok()) return h;
  store(key, CacheEntry{st.value.size, st.value.mtimeNs, h.value});
  return h;
}

void HashCache::store(const std::string& key, CacheEntry e) {
  std::lock_guard lock(mu_);
  map_[key] = std::move(e);
  changed_ = true;
}

void HashCache::storeUnflushed(const std::string& key, CacheEntry e) {
  std::lock_guard lock(mu_);
  map_[key] = std::move(e);
  unflushed_.insert(key);
  changed_ = true;
}

void HashCache::flushed(const std::string& key) {
  std::lock_guard lock(mu_);
  if (unflushed_.erase(key) != 0) changed_ = true;
}

void HashCache::reset() {
  std::lock_guard lock(mu_);
  map_.clear();
  changed_ = true;
}

std::map<std::string, CacheEntry> HashCache::snapshot() const {
  std::lock_guard lock(mu_);
  return {map_.begin(), map_.end()};
}

void HashCache::useFolder(const std::string& folder) {
  std::lock_guard lock(mu_);
  if (folder_ == folder) return;
  map_.clear();
  unflushed_.clear();
  folder_ = folder;
  changed_ = true;
}

void HashCache::keepNumber(const std::string& name, int64_t value) {
  std::lock_guard lock(mu_);
  auto& kept = numbers_[name];
  if (kept == value) return;
  kept = value;
  changed_ = true;
}

int64_t HashCache::keptNumber(const std::string& name) const {
  std::shared_lock lock(mu_);
  auto it = numbers_.find(name);
  return it == numbers_.end() ? 0 : it->second;
}

namespace {

using Kind = JsonEventReader::Kind;

// The member that holds the folder and the kept numbers. No client path can
// take this name (a ':' never passes the path rules), and a launcher that
// predates it reads it as one more entry, of no file.
constexpr std::string_view kHeaderKey = ":launcher";
constexpr std::string_view kFolderMember = "folder";

struct CacheHeader {
  std::string folder;
  std::map<std::string, int64_t> numbers;
};

// Reads arquivos.json entry by entry: a member of the wrong type leaves that
// field at its zero value while the rest loads, and an entry that is no
// object loads as all zeros.
class CacheReader final : public JsonEventReader {
 public:
  std::unordered_map<std::string, CacheEntry> entries;
  CacheHeader header;
  bool isObject = false;

 protected:
  bool onValue(const Value& v) override {
    if (depth_ == 0) {
      if (v.kind != Kind::Object) return false;
      isObject = true;
      depth_ = 1;
      return true;
    }
    if (depth_ == 1 && key_ == kHeaderKey) {
      inHeader_ = v.kind == Kind::Object;
      if (inHeader_) {
        depth_ = 2;
      } else if (v.kind == Kind::Array) {
        skip();
      }
      return true;
    }
    if (depth_ == 1) {
      CacheEntry& e = entries[key_] = CacheEntry{};
      entry_ = &e;
      if (v.kind == Kind::Object) {
        depth_ = 2;
      } else if (v.kind == Kind::Array) {
        skip();
      }
      return true;
    }
    if (inHeader_) {
      headerField(v);
    } else {
      field(v);
    }
    return true;
  }

  bool onKey(std::string& k) override {
    if (depth_ == 1) {
      key_ = std::move(k);
    } else {
      member_ = std::move(k);
    }
    return true;
  }

  bool onClose() override {
    if (--depth_ == 1) inHeader_ = false;
    return true;
  }

 private:
  void headerField(const Value& v) {
    if (v.kind == Kind::Object || v.kind == Kind::Array) skip();
    if (member_ == kFolderMember && v.kind == Kind::String) {
      header.folder = std::move(*v.text);
      return;
    }
    // Zero is what an unkept number reads as, and what a launcher that
    // predates the header leaves of it ("size" and "mtime").
    if (int64_t n = 0; readInt64(v, n) && n != 0) header.numbers[member_] = n;
  }

  void field(const Value& v) {
    if (v.kind == Kind::Object || v.kind == Kind::Array) skip();
    if (sameKey(member_, "size") && !readNumber(v, entry_->Size)) entry_->Size = 0;
    if (sameKey(member_, "mtime") && !readNumber(v, entry_->MTime)) entry_->MTime = 0;
    if (sameKey(member_, "hash")) {
      if (v.kind == Kind::String) {
        entry_->Hash = std::move(*v.text);
      } else if (v.kind != Kind::Null) {
        entry_->Hash.clear();
      }
    }
  }

  static bool readNumber(const Value& v, int64_t& out) {
    return v.kind == Kind::Null || readInt64(v, out);
  }

  int depth_ = 0;
  bool inHeader_ = false;
  std::string key_;
  std::string member_;
  CacheEntry* entry_ = nullptr;
};

// A JSON string as nlohmann writes it, so the file reads the same whoever
// wrote it. Printable ASCII without quotes or backslashes, what client paths
// and hashes almost always are, stands as it is; building a document for each
// string cost more than the rest of a large client's save.
void appendJsonString(std::string& out, const std::string& s) {
  const bool plain = std::all_of(
      s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
  if (!plain) {
    out += nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return;
  }
  out += '"';
  out += s;
  out += '"';
}

void appendNumber(std::string& out, int64_t n) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

// The header first, when there is one, as a small document of its own.
void appendHeader(std::string& text, const CacheHeader& header) {
  if (header.folder.empty() && header.numbers.empty()) return;
  Json doc = Json::object();
  if (!header.folder.empty()) doc[std::string(kFolderMember)] = header.folder;
  for (const auto& [name, n] : header.numbers) doc[name] = n;
  appendJsonString(text, std::string(kHeaderKey));
  text += ':';
  text += doc.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Sorted keys, members in name order and no spaces: the text nlohmann's
// plain document gives, written without building that document (it would
// cost several times the file's size for a large client).
std::string encodeCache(const std::unordered_map<std::string, CacheEntry>& map,
                        const std::unordered_set<std::string>& leftOut, const CacheHeader& header) {
  std::vector<const std::pair<const std::string, CacheEntry>*> sorted;
  sorted.reserve(map.size());
  for (const auto& kv : map) {
    if (!leftOut.contains(kv.first)) sorted.push_back(&kv);
  }
  std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
  std::string text = "{";
  text.reserve(map.size() * 160);
  appendHeader(text, header);
  for (const auto* kv : sorted) {
    const auto& [key, e] = *kv;
    if (text.size() > 1) text += ',';
    appendJsonString(text, key);
    text += ":{\"hash\":";
    appendJsonString(text, e.Hash);
    text += ",\"mtime\":";
    appendNumber(text, e.MTime);
    text += ",\"size\":";
    appendNumber(text, e.Size);
    text += '}';
  }
  text += '}';
  return text;
}

}  // namespace

void HashCache::load(const std::string& file) {
  auto text = readWholeFile(file);
  if (text.ok()) loadText(text.value);
}

void HashCache::loadText(const std::string& text) {
  if (!jsonNestingWithin(text)) return;
  CacheReader reader;
  if (!readJsonEvents(text, reader, AfterValue::Refused) || !reader.isObject) return;
  std::lock_guard lock(mu_);
  map_ = std::move(reader.entries);
  folder_ = std::move(reader.header.folder);
  numbers_ = std::move(reader.header.numbers);
  changed_ = false;
}

void HashCache::save(const std::string& file) {
  // One save at a time, each taking its snapshot only once it holds the turn:
  // the file then always ends with the newest state, and through the
  // temporary file a failed or overlapping save never leaves it truncated.
  std::lock_guard turn(saveMu_);
  std::string text;
  {
    std::lock_guard lock(mu_);
    // Nothing new since the file was read or last written: a check of an
    // unchanged client writes nothing.
    if (!changed_) return;
    text = encodeCache(map_, unflushed_, CacheHeader{folder_, numbers_});
    changed_ = false;
  }
  // Not flushed: a cache lost to a power cut only costs hashing the files
  // again, while flushing cost a tenth of a full check's time.
  if (writeFileReplacing(file, text).failed()) {
    std::lock_guard lock(mu_);
    changed_ = true;
  }
}

}  // namespace vdh
