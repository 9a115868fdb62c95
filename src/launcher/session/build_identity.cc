/*
 * Composes the launcher's start line from its version, system, server and release keys, each key
 * shown only as a short fingerprint of its decoded bytes.
 */
#include "launcher/session/build_identity.h"

#include "base/base64.h"
#include "base/url.h"
#include "launcher/session/launcher.h"

#ifndef VDH_VERSION
#define VDH_VERSION "dev"
#endif

namespace vdh {

namespace {

// Counted in hex digits, so 16 of them show the first 8 bytes of the digest.
constexpr size_t kFingerprintDigits = 16;

// A key that does not decode, or a factory that yields no hasher, gives "ilegível" in that key's
// place, so the rest of the line is still written.
std::string fingerprint(const std::string& key, const Sha256Factory& sha) {
  const auto bytes = decodeBase64(key);
  auto h = sha();
  if (!bytes || !h) return "ilegível";
  h->update(bytes->data(), bytes->size());
  return h->hexDigest().substr(0, kFingerprintDigits);
}

}  // namespace

std::string launcherVersion() {
  return VDH_VERSION;
}

std::string signingDescription(const std::vector<std::string>& keys, const Sha256Factory& sha) {
  if (keys.empty()) return "versão sem assinatura";
  std::string text =
      keys.size() == 1 ? "versão assinada (chave SHA-256 " : "versão assinada (chaves SHA-256 ";
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) text += ", ";
    text += fingerprint(keys[i], sha);
  }
  return text + ")";
}

std::string startLine(const Launcher& l) {
  const Platform& p = l.platform();
  return "início: launcher " + launcherVersion() + ", " +
         (p.osName.empty() ? std::string("sistema desconhecido") : p.osName) + ", servidor " +
         addressForLog(l.settings().server) + ", " +
         signingDescription(l.trustedKeys(), p.createSha256);
}

}  // namespace vdh
