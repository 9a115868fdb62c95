#include <openssl/evp.h>

#include "base/text.h"
#include "ports/sha256.h"

namespace vdh {

namespace {

// Fetched once for the whole process: OpenSSL 3 looks EVP_sha256() up in its
// provider tables on every init, under a lock that the checking threads of a
// full check then queue on, once per small file.
const EVP_MD* sha256Method() {
  static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return md;
}

}  // namespace

struct Sha256::Impl {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~Impl() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {
  reset();
}
Sha256::~Sha256() = default;

void Sha256::reset() {
  EVP_DigestInit_ex(impl_->ctx, sha256Method(), nullptr);
}

void Sha256::update(const void* data, size_t n) {
  EVP_DigestUpdate(impl_->ctx, data, n);
}

std::string Sha256::hexDigest() {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(impl_->ctx, md, &len);
  std::string out = lowerHex(md, len);
  reset();
  return out;
}

}  // namespace vdh
