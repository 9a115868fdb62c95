#include <windows.h>
// windows.h first: bcrypt.h relies on its types.
#include <bcrypt.h>

#include <array>

#include "base/text.h"
#include "ports/sha256.h"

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

}  // namespace

struct Sha256::Impl {
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~Impl() { close(); }
  void close() {
    if (hash) BCryptDestroyHash(hash);
    hash = nullptr;
  }
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {
  reset();
}
Sha256::~Sha256() = default;

void Sha256::reset() {
  impl_->close();
  // With a null object buffer CNG allocates and owns the hash state itself.
  BCryptCreateHash(sha256Provider(), &impl_->hash, nullptr, 0, nullptr, 0, 0);
}

void Sha256::update(const void* data, size_t n) {
  auto* p = static_cast<const unsigned char*>(data);
  while (n > 0) {
    const ULONG part = n > 0x40000000 ? 0x40000000 : static_cast<ULONG>(n);
    BCryptHashData(impl_->hash, const_cast<PUCHAR>(p), part, 0);
    p += part;
    n -= part;
  }
}

std::string Sha256::hexDigest() {
  std::array<unsigned char, 32> md{};
  BCryptFinishHash(impl_->hash, md.data(), static_cast<ULONG>(md.size()), 0);
  std::string out = lowerHex(md.data(), md.size());
  reset();
  return out;
}

}  // namespace vdh
