/*
 * Computes SHA-256 digests and remembers them in a JSON file, so that unchanged files need not be
 * read whole again. load fills files_, hash answers from it or reads the file, and each answer is
 * also put in used_, the only file list that save writes. Entries nobody asked for thus drop out
 * of the cache, and load belongs before the hash calls and save after them.
 */
#include "publish/hash_store.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "base/files.h"
#include "base/in_file.h"
#include "ports/platform.h"
#include "ports/sha256_file.h"
#include "publish/private_key_text.h"

namespace vdh::publish {

namespace {

Result<std::string> unreadable(const std::string& file, const InFile& in) {
  return Result<std::string>::failure(Error::plain(file + ": " + in.error()));
}

// The first bytes of a file whose hash is already known.
Error readHead(const std::string& file, std::string& head) {
  InFile in;
  head.resize(kKeyHeadBytes);
  // A failed open is turned into -1 so that it shares the error path of a failed read. A file
  // shorter than the head leaves a correspondingly short string.
  const int64_t n = in.open(file) ? in.read(head.data(), head.size()) : -1;
  if (n < 0) return Error::plain(file + ": " + in.error());
  head.resize(static_cast<size_t>(n));
  return {};
}

}  // namespace

Result<std::string> hashFile(const std::string& file, const std::function<void(int64_t)>& progress,
                             std::string* head) {
  InFile in;
  if (!in.open(file)) return unreadable(file, in);
  const auto sha = osPlatform().createSha256();
  const ReadBlock block;
  for (bool first = true;; first = false) {
    const int64_t n = in.read(block.get(), ReadBlock::kSize);
    if (n < 0) return unreadable(file, in);
    // Comes before the end-of-file test so that an empty file sets the head to empty instead of
    // leaving the caller's old text in it.
    if (first && head) head->assign(block.get(), std::min(static_cast<size_t>(n), kKeyHeadBytes));
    if (n == 0) break;
    sha->update(block.get(), static_cast<size_t>(n));
    if (progress) progress(n);
  }
  return Result<std::string>::success(sha->hexDigest());
}

void HashStore::load() {
  auto text = readWholeFile(path_);
  if (!text.ok()) return;
  // With exceptions off, malformed text yields a discarded value that is not an object. Missing
  // keys and wrong types still throw further down, hence the try block.
  auto j = nlohmann::json::parse(text.value, nullptr, false);
  if (!j.is_object()) return;
  try {
    const auto& files = j.at("files");
    for (auto it = files.begin(); it != files.end(); ++it) {
      const auto& k = it.value();
      const std::string& file = it.key();
      files_[file] = {k.at("size").get<int64_t>(), k.at("mtime_ns").get<int64_t>(),
                      k.at("sha256").get<std::string>()};
    }
    package = j.at("package").get<std::map<std::string, std::string>>();
  } catch (const nlohmann::json::exception&) {
    files_.clear();  // a damaged cache costs one full hashing, nothing more
    package.clear();
  }
}

Error HashStore::save() const {
  nlohmann::json files = nlohmann::json::object();
  for (const auto& [file, k] : used_) {
    files[file] = {{"size", k.size}, {"mtime_ns", k.mtimeNs}, {"sha256", k.sha256}};
  }
  nlohmann::json j = {{"files", files}, {"package", package}};
  std::string text = j.dump(1) + "\n";
  auto old = readWholeFile(path_);
  // The JSON object keeps its keys sorted, so unchanged entries give identical text and the file
  // is left untouched.
  if (old.ok() && old.value == text) return {};
  return writeFileAtomic(path_, text);
}

Result<std::string> HashStore::hash(const std::string& file, int64_t size, int64_t mtimeNs,
                                    const std::function<void(int64_t)>& progress,
                                    std::string* head) {
  auto it = files_.find(file);
  // Both must match exactly: 10 bytes replaced by 10 others are noticed only through the time.
  if (it != files_.end() && it->second.size == size && it->second.mtimeNs == mtimeNs) {
    if (head) {
      if (auto e = readHead(file, *head); e.failed()) return Result<std::string>::failure(e);
    }
    // Reports the whole size at once, so a running total advances as if the file had been read.
    if (progress) progress(size);
    used_[file] = it->second;
    return Result<std::string>::success(it->second.sha256);
  }
  auto h = hashFile(file, progress, head);
  if (!h.ok()) return h;
  // Reached only after a successful read, so failures are neither counted nor remembered.
  ++hashed_;
  files_[file] = used_[file] = {size, mtimeNs, h.value};
  return h;
}

}  // namespace vdh::publish
