// The package's resume record: what decodes survives a round trip unchanged.

#include <cstdlib>

#include "formats/resume_record.h"
#include "scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vdh;
  auto m = decodeResumeRecord(std::string(fuzz::bytes(data, size)));
  if (!m) return 0;
  auto again = decodeResumeRecord(encodeResumeRecord(*m));
  if (!again || again->Size != m->Size || again->SHA256 != m->SHA256) std::abort();
  return 0;
}
