#pragma once
// Incremental SHA-256, implemented by the platform's crypto library.

#include <cstddef>
#include <memory>
#include <string>

namespace vdh {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(const void* data, size_t n);
  // 64 lower-case hexadecimal digits; the digest starts afresh afterwards.
  std::string hexDigest();
  void reset();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vdh
