// The chunk index ("/indices/<sha256>"): decoding refuses or reads, and what
// it reads holds the promises the launcher's patching counts on.

#include <cstdlib>

#include "formats/chunk_index.h"
#include "scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vdh;
  const std::string bytes(fuzz::bytes(data, size));
  auto index = decodeChunkIndex(bytes);
  if (!index.ok()) return 0;
  uint64_t sum = 0;
  for (const auto& c : index.value.chunks) {
    if (c.length == 0 || c.length > index.value.params.max) std::abort();
    sum += c.length;
  }
  if (sum != index.value.fileSize) std::abort();
  if (encodeChunkIndex(index.value) != bytes) std::abort();
  return 0;
}
