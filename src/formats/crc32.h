#pragma once
// CRC-32 as ZIP archives record it for every entry.

#include <cstddef>
#include <cstdint>

namespace vdh::zip {

// `crc` carried on over the `n` bytes at `p`; 0 starts a new one.
uint32_t crc32Update(uint32_t crc, const char* p, size_t n);

}  // namespace vdh::zip
