/*
 * Decodes the signature text once, then tries the key lines in order until one verifies the
 * message.
 */
#include "launcher/update/signature_check.h"

#include "formats/release_signature.h"

namespace vdh {

SignatureCheck checkSignature(const P256Verifier& verify, const std::vector<std::string>& keys,
                              std::string_view message, std::string_view signatureText) {
  auto signature = signatureFromText(signatureText);
  if (!signature) return SignatureCheck::Malformed;
  for (const auto& line : keys) {
    auto point = publicPointFromLine(line);
    // An unreadable key line is skipped, so later keys still count.
    if (point && verify(*point, message, *signature)) return SignatureCheck::Valid;
  }
  return SignatureCheck::NotByTheseKeys;
}

}  // namespace vdh
