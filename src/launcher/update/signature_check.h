#pragma once
// The check of the manifest's detached signature against the release keys.

#include <string>
#include <string_view>
#include <vector>

#include "ports/signature.h"

namespace vdh {

enum class SignatureCheck { Valid, Malformed, NotByTheseKeys };

// Valid when one of `keys` (public key lines) signed exactly `message`, as `verify` checks it.
SignatureCheck checkSignature(const P256Verifier& verify, const std::vector<std::string>& keys,
                              std::string_view message, std::string_view signatureText);

}  // namespace vdh
