#include "formats/crc32.h"

#ifdef VDH_HAVE_LIBDEFLATE
#include <libdeflate.h>
#else
#include <zlib.h>

#include <algorithm>
#include <limits>
#endif

namespace vdh::zip {

uint32_t crc32Update(uint32_t crc, const char* p, size_t n) {
#ifdef VDH_HAVE_LIBDEFLATE
  // libdeflate folds the bytes with the processor's carry-less multiply in a
  // third of zlib's time; zlib's CRC was the largest single cost of unpacking
  // a client while it downloads.
  return libdeflate_crc32(crc, p, n);
#else
  // zlib's crc32 takes a 32-bit length; large blocks go in slices.
  while (n > 0) {
    auto k = static_cast<uInt>(std::min<size_t>(n, std::numeric_limits<uInt>::max()));
    crc = static_cast<uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(p), k));
    p += k;
    n -= k;
  }
  return crc;
#endif
}

}  // namespace vdh::zip
