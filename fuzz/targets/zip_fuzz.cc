// The ZIP reader: the central directory and every entry's data, read to the
// end or to an error, with the output bounded so that a small archive that
// claims (or inflates to) gigabytes ends the run quickly.

#include <cstdlib>
#include <vector>

#include "formats/zip_reader.h"
#include "scratch.h"

namespace {

constexpr uint64_t kOutputLimit = 4 << 20;  // per input, all entries together
constexpr size_t kBlock = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vdh;
  static const std::string file = fuzz::scratchFile("package.zip");
  if (writeFileDirect(file, fuzz::bytes(data, size)).failed()) return 0;
  auto archive = zip::Archive::open(file);
  if (!archive.ok()) return 0;
  std::vector<char> buf(kBlock);
  uint64_t output = 0;
  for (const auto& entry : archive.value->entries()) {
    auto reader = archive.value->openEntry(entry);
    if (!reader.ok()) continue;
    uint64_t produced = 0;
    while (output < kOutputLimit) {
      ReadResult r = reader.value->read(buf.data(), buf.size());
      if (r.n > buf.size()) std::abort();
      produced += r.n;
      output += r.n;
      if (r.error.failed() || r.end) break;
    }
    if (produced > entry.size && output < kOutputLimit) std::abort();
  }
  return 0;
}
