#pragma once
// The Windows build's SHA-256, over CNG; the bundle's createSha256 makes it.

#include <memory>

#include "ports/sha256.h"

namespace vdh {

std::unique_ptr<Sha256> newCngSha256();

}  // namespace vdh
