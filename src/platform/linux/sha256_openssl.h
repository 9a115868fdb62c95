#pragma once
// The Linux build's SHA-256, over OpenSSL; the bundle's createSha256 makes it.

#include <memory>

#include "ports/sha256.h"

namespace vdh {

std::unique_ptr<Sha256> newOpenSslSha256();

}  // namespace vdh
