// arquivos.json, the hash cache: any document loads or is ignored.

#include "launcher/session/hash_cache.h"
#include "ports/platform.h"
#include "scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vdh::HashCache cache{vdh::osPlatform().createSha256};
  cache.loadText(std::string(vdh::fuzz::bytes(data, size)));
  return 0;
}
