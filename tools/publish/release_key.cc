/*
 * Makes P-256 key pairs and signs messages with them through OpenSSL. Signing reads the key from
 * its PEM file, has OpenSSL hash and sign the message, then turns the DER signature into 64 raw
 * bytes before encoding it as base64. Both making a key and signing hand back the public half in
 * the same one-line form, so the two can be compared as text.
 */
#include "publish/release_key.h"

#include <fcntl.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "base/base64.h"
#include "base/files.h"

namespace vdh::publish {

namespace {

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;

std::string publicLineOf(EVP_PKEY* key) {
  // The first call only measures. The second writes through out and moves it forward, which is why
  // it gets a separate pointer and not the string's own start.
  int len = i2d_PUBKEY(key, nullptr);
  if (len <= 0) return {};
  std::string der(static_cast<size_t>(len), '\0');
  auto* out = reinterpret_cast<unsigned char*>(der.data());
  i2d_PUBKEY(key, &out);
  return encodeBase64(der);
}

// The launchers read the fixed-size form: r and s, 32 bytes each.
std::string rawSignature(const std::string& der) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(der.size()));
  if (!sig) return {};
  std::string raw(64, '\0');
  auto* out = reinterpret_cast<unsigned char*>(raw.data());
  // DER integers vary in length, so each is padded with leading zeros to 32 bytes: a 31-byte r
  // gets one zero in front, and s still starts at byte 32.
  bool ok = BN_bn2binpad(ECDSA_SIG_get0_r(sig), out, 32) == 32 &&
            BN_bn2binpad(ECDSA_SIG_get0_s(sig), out + 32, 32) == 32;
  ECDSA_SIG_free(sig);
  return ok ? raw : std::string();
}

Error writePrivateKey(const std::string& path, EVP_PKEY* key) {
  // Created with its final mode: the key is never readable by others, not even for a moment.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return Error::plain(path + ": " + lastSystemError());
  FILE* f = ::fdopen(fd, "w");
  bool ok = f && PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  // Closing flushes the buffered PEM text, so a full disk may show only here. It also closes fd,
  // which is closed by hand only when fdopen failed.
  if (f) ok = std::fclose(f) == 0 && ok;
  if (!f) ::close(fd);
  if (!ok) {
    removeFile(path);
    return Error::plain(path + ": não foi possível gravar a chave");
  }
  return {};
}

}  // namespace

Error makeKeyPair(const std::string& dir, std::string& publicLine) {
  const std::string keyFile = joinPath(dir, "release.key");
  const std::string pubFile = joinPath(dir, "release.pub");
  // Either file alone is enough to refuse, so a new key never ends up beside an older public line.
  if (exists(keyFile) || exists(pubFile)) {
    return Error::plain("Já existe uma chave em " + dir + ": ela não será substituída.");
  }
  if (!makeDirs(dir)) return Error::plain(dir + ": " + lastSystemError());
  KeyPtr key(EVP_EC_gen("P-256"));
  if (!key) return Error::plain("OpenSSL não gerou a chave.");
  if (auto e = writePrivateKey(keyFile, key.get()); e.failed()) return e;
  publicLine = publicLineOf(key.get());
  if (auto e = writeFileAtomic(pubFile, publicLine + "\n"); e.failed()) {
    return Error::plain(pubFile + ": " + e.text);
  }
  return {};
}

// An empty message is valid input: the publisher signs one to test the key before it writes to the
// tree.
Result<Signed> signWithKeyFile(const std::string& keyFile, std::string_view message) {
  using R = Result<Signed>;
  FILE* f = std::fopen(keyFile.c_str(), "r");
  if (!f) return R::failure(Error::plain(keyFile + ": " + lastSystemError()));
  KeyPtr key(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
  std::fclose(f);
  if (!key || !EVP_PKEY_is_a(key.get(), "EC") || EVP_PKEY_get_bits(key.get()) != 256) {
    return R::failure(Error::plain(keyFile + ": não é uma chave ECDSA P-256 (release.key)."));
  }
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  size_t len = 0;
  std::string der;
  const auto* data = reinterpret_cast<const unsigned char*>(message.data());
  // With no output buffer EVP_DigestSign only gives the largest size a signature can take. The
  // real call below sets len to the bytes written, which may be fewer, so der is resized twice.
  bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
            EVP_DigestSign(ctx, nullptr, &len, data, message.size()) == 1;
  if (ok) {
    der.resize(len);
    ok = EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(der.data()), &len, data,
                        message.size()) == 1;
    der.resize(len);
  }
  EVP_MD_CTX_free(ctx);
  std::string raw = ok ? rawSignature(der) : std::string();
  if (raw.empty()) return R::failure(Error::plain("OpenSSL não assinou o manifesto."));
  return R::success({encodeBase64(raw) + "\n", publicLineOf(key.get())});
}

}  // namespace vdh::publish
