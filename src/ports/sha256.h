#pragma once
// Incremental SHA-256, implemented by the platform's crypto library.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/text.h"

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

// Whether two SHA-256 digests in hexadecimal are the same one: a manifest may
// spell its digests in capitals, where hexDigest() gives lower case.
inline bool sameDigest(std::string_view a, std::string_view b) {
  return equalFold(a, b);
}

}  // namespace vdh
