#pragma once
// The SHA-256 that a manifest or the hash cache would give for some bytes.

#include <string>

#include "ports/platform.h"

namespace vdh::test {

inline std::string sha256Of(const std::string& data) {
  const auto sha = osPlatform().createSha256();
  sha->update(data.data(), data.size());
  return sha->hexDigest();
}

}  // namespace vdh::test
