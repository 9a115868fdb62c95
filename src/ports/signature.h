#pragma once
// ECDSA P-256 signature checks, done by the platform's own crypto library and
// reached through the bundle's verifyP256.

#include <cstddef>
#include <functional>
#include <string_view>

namespace vdh {

inline constexpr size_t kP256PointSize = 65;      // 0x04, then X and Y, 32 bytes each
inline constexpr size_t kP256SignatureSize = 64;  // r then s, 32 bytes each, big-endian

// True when `signature` is a valid ECDSA P-256 signature over the SHA-256 of
// `message` by the public key `publicPoint` (uncompressed point). Anything
// malformed, including a point that is not on the curve, is simply not valid.
using P256Verifier = std::function<bool(std::string_view publicPoint, std::string_view message,
                                        std::string_view signature)>;

}  // namespace vdh
