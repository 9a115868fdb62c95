#pragma once
// The Linux build's P-256 signature check, over OpenSSL; the bundle's verifyP256.

#include <string_view>

namespace vdh {

// As ports/signature.h's P256Verifier describes.
bool verifyP256OpenSsl(std::string_view publicPoint, std::string_view message,
                       std::string_view signature);

}  // namespace vdh
