// The ZIP readers: the central directory and every entry's data, and the
// front-to-back scan of local headers that runs on a package's bytes while
// they arrive, before its hash is known. Every entry is read to the end or to
// an error, with the output bounded so that a small archive that claims (or
// inflates to) gigabytes ends the run quickly.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "formats/zip_local_scan.h"
#include "formats/zip_reader.h"
#include "scratch.h"

namespace {

constexpr uint64_t kOutputLimit = 4 << 20;  // per reader, all entries together
constexpr size_t kBlock = 64 * 1024;

// Reads one entry to its end, an error or the output limit; aborts when the
// reader hands out more than it was asked for, or more than the entry holds.
void readAll(vdh::zip::EntryReader& reader, const vdh::zip::Entry& entry, uint64_t& output) {
  std::vector<char> buf(kBlock);
  uint64_t produced = 0;
  while (output < kOutputLimit) {
    vdh::ReadResult r = reader.read(buf.data(), buf.size());
    if (r.n > buf.size()) std::abort();
    produced += r.n;
    output += r.n;
    if (r.error.failed() || r.end) break;
  }
  if (produced > entry.size && output < kOutputLimit) std::abort();
}

void scanLocalHeaders(const uint8_t* data, size_t size) {
  vdh::zip::LocalScan scan([data, size](uint64_t offset, char* buf, size_t n) -> size_t {
    if (offset >= size) return 0;
    const size_t k = std::min<uint64_t>(n, size - offset);
    std::memcpy(buf, data + offset, k);
    return k;
  });
  uint64_t output = 0;
  while (auto entry = scan.next()) {
    if (output >= kOutputLimit) break;
    auto reader = scan.openData();
    if (reader.ok()) readAll(*reader.value, *entry, output);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vdh;
  scanLocalHeaders(data, size);
  static const std::string file = fuzz::scratchFile("package.zip");
  if (writeFileDirect(file, fuzz::bytes(data, size)).failed()) return 0;
  auto archive = zip::Archive::open(file);
  if (!archive.ok()) return 0;
  uint64_t output = 0;
  for (const auto& entry : archive.value->entries()) {
    auto reader = archive.value->openEntry(entry);
    if (reader.ok()) readAll(*reader.value, entry, output);
  }
  return 0;
}
