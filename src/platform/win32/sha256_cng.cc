#include <windows.h>
// windows.h first: bcrypt.h relies on its types.
#include <bcrypt.h>

#include <array>

#include "base/text.h"
#include "platform/win32/sha256_cng.h"

namespace vdh {

namespace {

// One algorithm provider for the whole process: opening it is the expensive part.
BCRYPT_ALG_HANDLE sha256Provider() {
  static BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE h = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
      h = nullptr;
    }
    return h;
  }();
  return provider;
}

class CngSha256 final : public Sha256 {
 public:
  CngSha256() { reset(); }
  ~CngSha256() override { close(); }
  CngSha256(const CngSha256&) = delete;
  CngSha256& operator=(const CngSha256&) = delete;

  void reset() override {
    close();
    // With a null object buffer CNG allocates and owns the hash state itself.
    BCryptCreateHash(sha256Provider(), &hash_, nullptr, 0, nullptr, 0, 0);
  }

  void update(const void* data, size_t n) override {
    auto* p = static_cast<const unsigned char*>(data);
    while (n > 0) {
      const ULONG part = n > 0x40000000 ? 0x40000000 : static_cast<ULONG>(n);
      BCryptHashData(hash_, const_cast<PUCHAR>(p), part, 0);
      p += part;
      n -= part;
    }
  }

  std::string hexDigest() override {
    std::array<unsigned char, 32> md{};
    BCryptFinishHash(hash_, md.data(), static_cast<ULONG>(md.size()), 0);
    std::string out = lowerHex(md.data(), md.size());
    reset();
    return out;
  }

 private:
  void close() {
    if (hash_) BCryptDestroyHash(hash_);
    hash_ = nullptr;
  }

  BCRYPT_HASH_HANDLE hash_ = nullptr;
};

}  // namespace

std::unique_ptr<Sha256> newCngSha256() {
  return std::make_unique<CngSha256>();
}

}  // namespace vdh
