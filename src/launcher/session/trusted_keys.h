#pragma once
// The release keys compiled into this build (CMake setting VDH_TRUSTED_KEYS):
// public key lines in the release.pub form. None in a developer build.

#include <string>
#include <vector>

namespace vdh {

const std::vector<std::string>& builtInTrustedKeys();

}  // namespace vdh
