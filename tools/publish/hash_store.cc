#include "publish/hash_store.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "base/files.h"
#include "ports/sha256_file.h"

namespace vdh::publish {

Result<std::string> hashFile(const std::string& file,
                             const std::function<void(int64_t)>& progress) {
  auto h = sha256OfFile(file, progress);
  if (!h.ok()) return Result<std::string>::failure(Error::plain(file + ": " + h.error.text));
  return h;
}

void HashStore::load() {
  auto text = readWholeFile(path_);
  if (!text.ok()) return;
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
  if (old.ok() && old.value == text) return {};
  return writeFileAtomic(path_, text);
}

Result<std::string> HashStore::hash(const std::string& file, int64_t size, int64_t mtimeNs,
                                    const std::function<void(int64_t)>& progress) {
  auto it = files_.find(file);
  if (it != files_.end() && it->second.size == size && it->second.mtimeNs == mtimeNs) {
    if (progress) progress(size);
    used_[file] = it->second;
    return Result<std::string>::success(it->second.sha256);
  }
  auto h = hashFile(file, progress);
  if (!h.ok()) return h;
  ++hashed_;
  files_[file] = used_[file] = {size, mtimeNs, h.value};
  return h;
}

}  // namespace vdh::publish
