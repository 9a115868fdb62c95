#pragma once
// Incremental SHA-256, implemented by the platform's crypto library and made
// through the bundle's createSha256.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/text.h"

namespace vdh {

class Sha256 {
 public:
  virtual ~Sha256() = default;

  virtual void update(const void* data, size_t n) = 0;
  // 64 lower-case hexadecimal digits; the digest starts afresh afterwards.
  virtual std::string hexDigest() = 0;
  virtual void reset() = 0;
};

// Makes a fresh hasher: one per file or download, so that hashing a block
// costs one call into the crypto library and nothing more.
using Sha256Factory = std::function<std::unique_ptr<Sha256>()>;

// Whether two SHA-256 digests in hexadecimal are the same one: a manifest may
// spell its digests in capitals, where hexDigest() gives lower case.
inline bool sameDigest(std::string_view a, std::string_view b) {
  return equalFold(a, b);
}

}  // namespace vdh
