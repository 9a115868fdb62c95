/*
 * Steps through an archive by its local headers, using the sizes in each one to find the next. A
 * call to next marks the scan as ended first and reopens it only after an entry is fully parsed,
 * so every early return is final. openData relies on what next stored, so it needs an entry
 * returned first.
 */
#include "formats/zip_local_scan.h"

#include <string>

namespace vdh::zip {

namespace {

// A read may deliver fewer bytes than asked; only 0 ends the loop early.
bool readExactly(const ReadSome& read, uint64_t offset, char* buf, size_t n) {
  while (n > 0) {
    size_t got = read(offset, buf, n);
    if (got == 0) return false;
    offset += got;
    buf += got;
    n -= got;
  }
  return true;
}

}  // namespace

std::optional<Entry> LocalScan::next() {
  if (ended_) return std::nullopt;
  ended_ = true;
  char fixed[kLocalSize];
  if (!readExactly(read_, pos_, fixed, kLocalSize)) return std::nullopt;
  ByteView h(fixed, kLocalSize);
  if (h.u32() != kLocalSig) return std::nullopt;
  h.skip(2);
  Entry e;
  e.localHeaderOffset = pos_;
  e.flags = h.u16();
  e.method = h.u16();
  uint16_t dosTime = h.u16(), dosDate = h.u16();
  e.crc32 = h.u32();
  uint32_t csize32 = h.u32(), size32 = h.u32();
  size_t nameLen = h.u16(), extraLen = h.u16();
  if ((e.flags & (kDataDescriptorFlag | kEncryptedFlag)) != 0) return std::nullopt;

  std::string var(nameLen + extraLen, '\0');
  if (!readExactly(read_, pos_ + kLocalSize, var.data(), var.size())) return std::nullopt;
  e.name = var.substr(0, nameLen);
  e.compressedSize = csize32;
  e.size = size32;
  // A local header has no offset field, so that slot is never marked.
  const Zip64Marks marks{size32 == 0xFFFFFFFF, csize32 == 0xFFFFFFFF, false};
  if (completeEntry(ByteView(var.data() + nameLen, extraLen), e, marks, dosDate, dosTime).failed())
    return std::nullopt;
  e.isDir = !e.name.empty() && e.name.back() == '/';

  // With a header at 0, a 5-byte name, no extra field and 100 compressed bytes, data starts at 35
  // and the next header at 135.
  dataOffset_ = pos_ + kLocalSize + nameLen + extraLen;
  pos_ = dataOffset_ + e.compressedSize;
  if (pos_ < dataOffset_) return std::nullopt;  // a size that wraps around
  current_ = e;
  ended_ = false;
  return e;
}

Result<std::unique_ptr<EntryReader>> LocalScan::openData() {
  return EntryReader::open(read_, current_, dataOffset_);
}

}  // namespace vdh::zip
