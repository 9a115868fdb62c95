#include <openssl/evp.h>

#include "base/text.h"
#include "platform/linux/sha256_openssl.h"

namespace vdh {

namespace {

// Fetched once for the whole process: OpenSSL 3 looks EVP_sha256() up in its
// provider tables on every init, under a lock that the checking threads of a
// full check then queue on, once per small file.
const EVP_MD* sha256Method() {
  static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return md;
}

class OpenSslSha256 final : public Sha256 {
 public:
  OpenSslSha256() { reset(); }
  ~OpenSslSha256() override { EVP_MD_CTX_free(ctx_); }
  OpenSslSha256(const OpenSslSha256&) = delete;
  OpenSslSha256& operator=(const OpenSslSha256&) = delete;

  void reset() override { EVP_DigestInit_ex(ctx_, sha256Method(), nullptr); }

  void update(const void* data, size_t n) override { EVP_DigestUpdate(ctx_, data, n); }

  std::string hexDigest() override {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx_, md, &len);
    std::string out = lowerHex(md, len);
    reset();
    return out;
  }

 private:
  EVP_MD_CTX* ctx_ = EVP_MD_CTX_new();
};

}  // namespace

std::unique_ptr<Sha256> newOpenSslSha256() {
  return std::make_unique<OpenSslSha256>();
}

}  // namespace vdh
