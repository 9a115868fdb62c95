#pragma once
// The check of the manifest's detached signature against the release keys.

#include <string>
#include <string_view>
#include <vector>

namespace vdh {

enum class SignatureCheck { Valid, Malformed, NotByTheseKeys };

// Valid when one of `keys` (public key lines) signed exactly `message`.
SignatureCheck checkSignature(const std::vector<std::string>& keys, std::string_view message,
                              std::string_view signatureText);

}  // namespace vdh
