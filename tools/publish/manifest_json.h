#pragma once
// The JSON answers that the server tree holds under api/.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "publish/options.h"

namespace vdh::publish {

// A file's chunk index in the tree.
struct ChunksPublished {
  std::string path;  // "/indices/<sha256 of the file>"
  int64_t size = 0;
  std::string sha256;  // of the index
};

struct Published {
  std::string path;  // as the manifest gives it
  int64_t size = 0;
  std::string sha256;
};

struct Release {
  std::vector<Published> files;
  std::optional<Published> launcher;
  nlohmann::ordered_json news = nlohmann::ordered_json::array();
  Published package;
  int64_t unpacked = 0;
  // Only in a signed manifest: its version and expiry (seconds since 1970 UTC).
  int64_t version = 0;
  int64_t expires = 0;
  // The chunk indices of the files worth patching, by the file's SHA-256.
  std::map<std::string, ChunksPublished> chunks;
};

std::string manifestJson(const Release& r, const Options& o);
std::string statusJson(const Options& o);
std::string configJson(const Options& o);

}  // namespace vdh::publish
