#pragma once
// Sizes as the installer's messages write them: "512 MB", "1.5 GB".

#include <cstdint>
#include <string>

namespace vdh {

std::string gb(int64_t n);

}  // namespace vdh
