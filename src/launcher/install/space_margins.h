#pragma once
// The free space an install keeps on the disk beyond everything it writes,
// asked at two moments with two margins.

#include <cstdint>

namespace vdh {

// Before the download: the package and the client unpacked from it are still
// to come, the latter often only estimated (a fifth over the package when the
// manifest gives no size), and other programs keep writing for as long as the
// download lasts, hours on a slow line. The margin absorbs both.
inline constexpr int64_t kFreeAfterDownload = int64_t{1} << 30;

// Before extraction: the sizes still to write are the archive's own, exact,
// and written at once, so a narrower margin is enough.
inline constexpr uint64_t kFreeAfterExtraction = uint64_t{256} << 20;

}  // namespace vdh
