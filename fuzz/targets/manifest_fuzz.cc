// The manifest ("/api/launcher"): decoding refuses or reads, and every news
// entry it keeps is JSON the page can be handed as it is.

#include <cstdlib>

#include "formats/manifest.h"
#include "ports/event_sink.h"
#include "scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vdh;
  auto m = decodeManifest(std::string(fuzz::bytes(data, size)));
  if (!m.ok()) return 0;
  for (const auto& entry : m.value.News) {
    if (Json::parse(entry, nullptr, false).is_discarded()) std::abort();
  }
  return 0;
}
