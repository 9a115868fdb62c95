// ECDSA P-256 verification through CNG (BCryptVerifySignature).

#include <windows.h>
// windows.h first: bcrypt.h relies on its types.
#include <bcrypt.h>

#include <array>
#include <cstring>
#include <vector>

#include "platform/win32/sha256_cng.h"
#include "platform/win32/signature_cng.h"
#include "ports/signature.h"

namespace vdh {

namespace {

// Opened on first use and kept for the life of the process; a failed open is remembered as null
// and not tried again.
BCRYPT_ALG_HANDLE ecdsaProvider() {
  static BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE h = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&h, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0))) {
      h = nullptr;
    }
    return h;
  }();
  return provider;
}

// CNG's public key blob: a header, then X and Y without the point's 0x04 prefix.
BCRYPT_KEY_HANDLE importPoint(std::string_view point) {
  // Reads 65 bytes with no length check of its own, so it relies on verifyP256Cng having compared
  // the size first.
  if (!ecdsaProvider() || point[0] != 0x04) return nullptr;
  std::vector<unsigned char> blob(sizeof(BCRYPT_ECCKEY_BLOB) + 64);
  // 32 is the length in bytes of one coordinate, so X and Y together fill the 64 bytes after the
  // header.
  BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, 32};
  std::memcpy(blob.data(), &header, sizeof header);
  std::memcpy(blob.data() + sizeof header, point.data() + 1, 64);
  BCRYPT_KEY_HANDLE key = nullptr;
  if (!BCRYPT_SUCCESS(BCryptImportKeyPair(ecdsaProvider(), nullptr, BCRYPT_ECCPUBLIC_BLOB, &key,
                                          blob.data(), static_cast<ULONG>(blob.size()), 0))) {
    return nullptr;
  }
  return key;
}

// The hash object yields hex, while CNG wants the raw digest, so each pair of digits is folded
// back into one byte: "a3" becomes 10 << 4 | 3, which is 163.
std::array<unsigned char, 32> digestOf(std::string_view message) {
  const auto sha = newCngSha256();
  sha->update(message.data(), message.size());
  const std::string hex = sha->hexDigest();
  // Handles digits and lower-case letters only, which is what lowerHex writes.
  auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  std::array<unsigned char, 32> md{};
  for (size_t i = 0; i < md.size(); ++i) {
    md[i] = static_cast<unsigned char>(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
  }
  return md;
}

}  // namespace

bool verifyP256Cng(std::string_view publicPoint, std::string_view message,
                   std::string_view signature) {
  if (publicPoint.size() != kP256PointSize || signature.size() != kP256SignatureSize) return false;
  BCRYPT_KEY_HANDLE key = importPoint(publicPoint);
  if (!key) return false;
  auto md = digestOf(message);
  // A copy, because CNG takes the signature through a non-const pointer.
  std::vector<unsigned char> sig(signature.begin(), signature.end());
  // ECDSA has no padding, hence the null padding info; the signature is r followed by s as raw
  // bytes, not DER.
  NTSTATUS status = BCryptVerifySignature(key, nullptr, md.data(), static_cast<ULONG>(md.size()),
                                          sig.data(), static_cast<ULONG>(sig.size()), 0);
  // The status is kept in a variable so that the key is destroyed whether or not the signature
  // matches.
  BCryptDestroyKey(key);
  return BCRYPT_SUCCESS(status);
}

}  // namespace vdh
