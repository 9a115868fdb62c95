#pragma once
// Standard base64 (RFC 4648, with padding), the text form of keys and signatures.

#include <optional>
#include <string>
#include <string_view>

namespace vdh {

std::string encodeBase64(std::string_view bytes);
// Strict: the standard alphabet, whole groups of four, padding only at the end.
std::optional<std::string> decodeBase64(std::string_view text);

}  // namespace vdh
