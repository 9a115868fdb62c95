#pragma once
// The Windows version for the log, as the kernel reports it.

#include <string>

namespace vdh::win {

// "Windows 10.0.19045"; RtlGetVersion, which no compatibility shim rewrites.
std::string osName();

}  // namespace vdh::win
