// Hashing drivers over the launcher's own code:
//   bench_hash file PATH    SHA-256 of one file (fileHash)
//   bench_hash tree DIR     SHA-256 of every file below DIR (fileHash each)
//   bench_hash verify DIR   fills a hash cache, then times a second pass over
//                           the unchanged files through cachedHash
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "launcher/session/hash_cache.h"
#include "ports/platform.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> filesBelow(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) out.push_back(e.path().string());
  }
  return out;
}

int hashTree(const std::string& dir) {
  size_t n = 0;
  for (const auto& f : filesBelow(dir)) {
    if (!vdh::fileHash(vdh::osPlatform().createSha256, f).ok()) return 1;
    ++n;
  }
  std::cout << n << " files hashed\n";
  return 0;
}

int verifyTree(const std::string& dir) {
  auto files = filesBelow(dir);
  vdh::HashCache cache{vdh::osPlatform().createSha256};
  for (const auto& f : files) cache.cachedHash(f, f);
  auto start = std::chrono::steady_clock::now();
  for (const auto& f : files) {
    if (!cache.cachedHash(f, f).ok()) return 1;
  }
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::cout << files.size() << " files verified in " << took.count() << " s\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: bench_hash file|tree|verify PATH\n";
    return 2;
  }
  std::string mode = argv[1];
  if (mode == "file") {
    auto h = vdh::fileHash(vdh::osPlatform().createSha256, argv[2]);
    if (!h.ok()) return 1;
    std::cout << h.value << "\n";
    return 0;
  }
  if (mode == "tree") return hashTree(argv[2]);
  if (mode == "verify") return verifyTree(argv[2]);
  return 2;
}
