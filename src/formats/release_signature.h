#pragma once
// The text forms of a community's release key and of the manifest's detached
// signature.
//
// A public key line (release.pub) is the base64 of the key's DER
// SubjectPublicKeyInfo, as `openssl pkey -pubout -outform DER` writes it. A
// signature file (api/launcher.sig) is the base64 of r and s, 32 bytes each.

#include <optional>
#include <string>
#include <string_view>

namespace vdh {

inline constexpr size_t kReleasePointSize = 65;      // 0x04, then X and Y, 32 bytes each
inline constexpr size_t kReleaseSignatureSize = 64;  // r then s, 32 bytes each, big-endian

// The key's uncompressed P-256 point, or nothing when the line is no P-256 key.
std::optional<std::string> publicPointFromLine(std::string_view line);
// The 64 signature bytes, or nothing when the text is malformed. Surrounding
// whitespace (a final line feed) is allowed.
std::optional<std::string> signatureFromText(std::string_view text);

}  // namespace vdh
