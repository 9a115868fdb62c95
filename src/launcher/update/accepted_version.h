#pragma once
// The highest manifest version this installation has accepted, kept in the
// data folder, which stops an older signed manifest from being replayed.

#include <cstdint>
#include <string>

namespace vdh {

// The highest accepted version, 0 when none was recorded.
int64_t acceptedVersion(const std::string& dataDir);
void recordAcceptedVersion(const std::string& dataDir, int64_t version);

}  // namespace vdh
