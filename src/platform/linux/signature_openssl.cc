// ECDSA P-256 verification through OpenSSL's EVP interface.

#include <openssl/core_names.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>

#include <memory>
#include <string>

#include "platform/linux/signature_openssl.h"
#include "ports/signature.h"

namespace vdh {

namespace {

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;

// Builds a public key from the encoded curve point. The result is null when OpenSSL refuses the
// bytes, for instance because the point is not on the curve.
KeyPtr importPoint(std::string_view point) {
  std::string group = "prime256v1";
  std::string bytes(point);
  // The parameters only point at `group` and `bytes`, so both must live until EVP_PKEY_fromdata
  // has run. A length of 0 makes OpenSSL measure the string itself.
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group.data(), 0),
      OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, bytes.data(), bytes.size()),
      OSSL_PARAM_construct_end()};
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
  EVP_PKEY* key = nullptr;
  if (ctx && EVP_PKEY_fromdata_init(ctx) == 1) {
    if (EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params) != 1) key = nullptr;
  }
  EVP_PKEY_CTX_free(ctx);
  return KeyPtr(key);
}

// OpenSSL takes the DER form of (r, s); the wire carries the fixed-size form.
std::string derSignature(std::string_view raw) {
  // Reads 64 bytes of `raw` without checking its length, so the caller must have checked the size.
  // The first 32 bytes are r and the last 32 are s, both big-endian.
  ECDSA_SIG* sig = ECDSA_SIG_new();
  if (!sig) return {};
  const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
  BIGNUM* r = BN_bin2bn(p, 32, nullptr);
  BIGNUM* s = BN_bin2bn(p + 32, 32, nullptr);
  std::string der;
  if (r && s && ECDSA_SIG_set0(sig, r, s) == 1) {
    // Clearing the pointers keeps the BN_free calls below from freeing what sig owns; when set0
    // fails they still free both numbers.
    r = s = nullptr;  // owned by sig now
    // The first call only measures, as DER length varies with the values: an r with its top bit
    // set needs 33 bytes. The second call writes and advances `out`, hence the separate pointer.
    int len = i2d_ECDSA_SIG(sig, nullptr);
    if (len > 0) {
      der.resize(static_cast<size_t>(len));
      auto* out = reinterpret_cast<unsigned char*>(der.data());
      i2d_ECDSA_SIG(sig, &out);
    }
  }
  BN_free(r);
  BN_free(s);
  ECDSA_SIG_free(sig);
  return der;
}

}  // namespace

bool verifyP256OpenSsl(std::string_view publicPoint, std::string_view message,
                       std::string_view signature) {
  if (publicPoint.size() != kP256PointSize || signature.size() != kP256SignatureSize) return false;
  KeyPtr key = importPoint(publicPoint);
  if (!key) return false;
  std::string der = derSignature(signature);
  if (der.empty()) return false;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // The message is passed unhashed, since the verify call applies SHA-256 itself. Only 1 means a
  // match; 0 for a wrong signature and negative values for errors both end as false.
  bool valid =
      ctx && EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
      EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(der.data()), der.size(),
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  EVP_MD_CTX_free(ctx);
  return valid;
}

}  // namespace vdh
