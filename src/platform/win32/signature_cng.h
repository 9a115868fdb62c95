#pragma once
// The Windows build's P-256 signature check, over CNG; the bundle's verifyP256.

#include <string_view>

namespace vdh {

// As ports/signature.h's P256Verifier describes.
bool verifyP256Cng(std::string_view publicPoint, std::string_view message,
                   std::string_view signature);

}  // namespace vdh
