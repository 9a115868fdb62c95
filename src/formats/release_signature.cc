#include "formats/release_signature.h"

#include "base/base64.h"
#include "base/text.h"

namespace vdh {

namespace {

// SubjectPublicKeyInfo of an id-ecPublicKey on prime256v1 up to the point:
// for this one curve and the uncompressed form the DER never varies, so the
// point is read after a fixed prefix instead of through an ASN.1 parser.
constexpr unsigned char kP256SpkiPrefix[] = {0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48,
                                             0xce, 0x3d, 0x02, 0x01, 0x06, 0x08, 0x2a, 0x86, 0x48,
                                             0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00};

}  // namespace

std::optional<std::string> publicPointFromLine(std::string_view line) {
  auto der = decodeBase64(trimSpace(line));
  constexpr size_t prefix = sizeof kP256SpkiPrefix;
  if (!der || der->size() != prefix + kReleasePointSize) return std::nullopt;
  if (der->compare(0, prefix, reinterpret_cast<const char*>(kP256SpkiPrefix), prefix) != 0) {
    return std::nullopt;
  }
  std::string point = der->substr(prefix);
  if (point[0] != 0x04) return std::nullopt;
  return point;
}

std::optional<std::string> signatureFromText(std::string_view text) {
  auto raw = decodeBase64(trimSpace(text));
  if (!raw || raw->size() != kReleaseSignatureSize) return std::nullopt;
  return raw;
}

}  // namespace vdh
