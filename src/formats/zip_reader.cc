/*
 * Opens a ZIP file through its central directory and hands out readers for single entries. Opening
 * finds the end record near the end of the file, lets a ZIP64 record replace its values, and loads
 * the directory into the entry list. Local headers are read only when an entry is opened, to learn
 * where its data begins. All reads share one file stream and seek before reading, so readers of
 * several entries may be interleaved, but not used from different threads at once. Those readers
 * call back into the archive and must not outlive it.
 */
#include "formats/zip_reader.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "base/files.h"
#include "formats/zip_format.h"

namespace vdh::zip {

namespace {

// Values as a little-endian read gives them: 0x06054b50 is the bytes 50 4B 05 06 in the file.
constexpr uint32_t kEndSig = 0x06054b50;
constexpr uint32_t kEnd64Sig = 0x06064b50;
constexpr uint32_t kLocator64Sig = 0x07064b50;
constexpr uint32_t kCentralSig = 0x02014b50;
// Sizes of the fixed parts only; names, extra fields and comments come on top.
constexpr size_t kEndSize = 22;
constexpr size_t kLocatorSize = 20;
constexpr size_t kEnd64Size = 56;
constexpr size_t kCentralSize = 46;
constexpr size_t kMaxComment = 0xFFFF;

// Host systems of the "version made by" field whose external attributes we read.
constexpr int kHostMsDos = 0, kHostUnix = 3, kHostNtfs = 10, kHostVfat = 14, kHostMacOsX = 19;

struct Directory {
  uint64_t count = 0;
  uint64_t size = 0;
  uint64_t offset = 0;
};

// A trailing slash decides for any host; otherwise the high byte of madeBy says how to read the
// attributes. With madeBy 0x031E the host is 3 (Unix), and external 0x41ED0000 holds mode 040755,
// a directory.
bool isDirectory(const std::string& name, uint16_t madeBy, uint32_t external) {
  if (!name.empty() && name.back() == '/') return true;
  int host = madeBy >> 8;
  if (host == kHostMsDos || host == kHostNtfs || host == kHostVfat) return (external & 0x10) != 0;
  if (host == kHostUnix || host == kHostMacOsX) return ((external >> 16) & 0170000) == 0040000;
  return false;
}

}  // namespace

Result<std::unique_ptr<Archive>> Archive::open(const std::string& path) {
  std::unique_ptr<Archive> a(new Archive());
  a->in_.open(toPath(path), std::ios::binary);
  if (!a->in_) return Result<std::unique_ptr<Archive>>::failure(Error::plain(lastSystemError()));
  a->in_.seekg(0, std::ios::end);
  auto end = a->in_.tellg();
  if (end < 0) return Result<std::unique_ptr<Archive>>::failure(Error::plain(lastSystemError()));
  a->fileSize_ = static_cast<uint64_t>(end);
  if (auto e = a->readCentralDirectory(); e.failed())
    return Result<std::unique_ptr<Archive>>::failure(e);
  return Result<std::unique_ptr<Archive>>::success(std::move(a));
}

// Returns fewer bytes than asked near the end of the file and 0 from the end on.
size_t Archive::readSome(uint64_t offset, char* buf, size_t n) {
  if (offset >= fileSize_) return 0;
  // A short read leaves the stream's end and fail bits set, and with them the next read would
  // deliver nothing.
  in_.clear();
  in_.seekg(static_cast<std::streamoff>(offset));
  in_.read(buf, static_cast<std::streamsize>(n));
  auto got = in_.gcount();
  in_.clear();
  return got < 0 ? 0 : static_cast<size_t>(got);
}

Error Archive::readAt(uint64_t offset, char* buf, size_t n) {
  if (readSome(offset, buf, n) != n) {
    return Error::of(ErrorKind::UnexpectedEnd, "fim inesperado do arquivo zip");
  }
  return {};
}

// Finds the end record by scanning back over a possible comment, then the
// ZIP64 record through its locator when the archive has one.
static Error findDirectory(uint64_t fileSize,
                           const std::function<size_t(uint64_t, char*, size_t)>& readSome,
                           Directory& dir) {
  if (fileSize < kEndSize) return formatError("curto demais");
  // The comment length is a 16-bit field, so the end record starts within the last 65557 bytes.
  uint64_t tailLen = std::min<uint64_t>(fileSize, kEndSize + kMaxComment);
  std::string tail(tailLen, '\0');
  uint64_t tailStart = fileSize - tailLen;
  if (readSome(tailStart, tail.data(), tail.size()) != tail.size()) {
    return Error::of(ErrorKind::UnexpectedEnd, "fim inesperado do arquivo zip");
  }
  std::optional<uint64_t> at;
  // Starts at the last position where a whole record fits and counts down to 0 without wrapping: a
  // 22-byte tail tests only i = 0.
  for (size_t i = tail.size() - kEndSize + 1; i-- > 0;) {
    ByteView v(tail.data() + i, kEndSize);
    if (v.u32() != kEndSig) continue;
    v.skip(16);
    size_t commentLen = v.u16();
    // A signature whose comment would run past the end of the file is a chance match, and the
    // search goes on.
    if (i + kEndSize + commentLen <= tail.size()) {
      at = i;
      break;
    }
  }
  if (!at) return formatError("registro final não encontrado");
  ByteView end(tail.data() + *at, kEndSize);
  // Passes the signature, two disk numbers and the count for this disk, to reach the total count.
  end.skip(10);
  dir.count = end.u16();
  dir.size = end.u32();
  dir.offset = end.u32();

  uint64_t endOffset = tailStart + *at;
  // The locator would lie directly before the end record. Without room for it or without its
  // signature, the 32-bit values stand.
  if (endOffset < kLocatorSize) return {};
  char loc[kLocatorSize];
  if (readSome(endOffset - kLocatorSize, loc, kLocatorSize) != kLocatorSize) return {};
  ByteView lv(loc, kLocatorSize);
  if (lv.u32() != kLocator64Sig) return {};
  lv.skip(4);
  uint64_t end64Offset = lv.u64();
  char rec[kEnd64Size];
  if (end64Offset > fileSize || readSome(end64Offset, rec, kEnd64Size) != kEnd64Size) {
    return formatError("registro zip64 fora do arquivo");
  }
  ByteView rv(rec, kEnd64Size);
  if (rv.u32() != kEnd64Sig) return formatError("registro zip64 inválido");
  // Lands on the total count at byte 32 of the record. From here all three values are replaced,
  // whether or not the end record marked them as too large.
  rv.skip(28);
  dir.count = rv.u64();
  dir.size = rv.u64();
  dir.offset = rv.u64();
  return {};
}

Error Archive::readCentralDirectory() {
  Directory dir;
  auto some = [this](uint64_t off, char* buf, size_t n) { return readSome(off, buf, n); };
  if (auto e = findDirectory(fileSize_, some, dir); e.failed()) return e;
  // Subtracting avoids a sum that could wrap: in a 1000-byte file, offset 900 with size 200 fails
  // because only 100 bytes remain.
  if (dir.offset > fileSize_ || dir.size > fileSize_ - dir.offset) {
    return formatError("diretório central fora do arquivo");
  }
  // Each record takes at least 46 bytes: a count beyond that is a lie, not a reason to reserve.
  if (dir.count > dir.size / kCentralSize) return formatError("contagem de entradas inválida");

  const size_t chunk = 1 << 16;
  std::string buf;
  uint64_t pos = dir.offset, stop = dir.offset + dir.size;
  entries_.reserve(static_cast<size_t>(dir.count));
  // Records are read one by one so that a large directory is never loaded whole.
  while (entries_.size() < dir.count) {
    char fixed[kCentralSize];
    if (pos + kCentralSize > stop) return formatError("diretório central truncado");
    if (auto e = readAt(pos, fixed, kCentralSize); e.failed()) return e;
    ByteView h(fixed, kCentralSize);
    if (h.u32() != kCentralSig) return formatError("assinatura do diretório central");
    uint16_t madeBy = h.u16();
    h.skip(2);
    Entry e;
    e.flags = h.u16();
    e.method = h.u16();
    uint16_t dosTime = h.u16(), dosDate = h.u16();
    e.crc32 = h.u32();
    uint32_t csize32 = h.u32(), size32 = h.u32();
    size_t nameLen = h.u16(), extraLen = h.u16(), commentLen = h.u16();
    h.skip(4);
    uint32_t external = h.u32();
    uint32_t offset32 = h.u32();
    size_t varLen = nameLen + extraLen + commentLen;
    if (pos + kCentralSize + varLen > stop) return formatError("diretório central truncado");
    // Never below 64 KiB, so the buffer is reused from record to record and grows only for
    // unusually long variable parts.
    buf.resize(std::max(varLen, chunk));
    if (auto err = readAt(pos + kCentralSize, buf.data(), varLen); err.failed()) return err;
    e.name.assign(buf.data(), nameLen);
    e.compressedSize = csize32;
    e.size = size32;
    e.localHeaderOffset = offset32;
    const Zip64Marks marks{size32 == 0xFFFFFFFF, csize32 == 0xFFFFFFFF, offset32 == 0xFFFFFFFF};
    if (auto err =
            completeEntry(ByteView(buf.data() + nameLen, extraLen), e, marks, dosDate, dosTime);
        err.failed()) {
      return err;
    }
    e.isDir = isDirectory(e.name, madeBy, external);
    // The next record follows the name, extra field and comment directly.
    pos += kCentralSize + varLen;
    entries_.push_back(std::move(e));
  }
  return {};
}

Result<std::unique_ptr<EntryReader>> Archive::openEntry(const Entry& e) {
  using R = Result<std::unique_ptr<EntryReader>>;
  // EntryReader::open refuses these methods before it uses the read function, so null will do and
  // the local header is not read.
  if (e.method != 0 && e.method != 8) return EntryReader::open(nullptr, e, 0);
  char fixed[kLocalSize];
  if (auto err = readAt(e.localHeaderOffset, fixed, kLocalSize); err.failed())
    return R::failure(err);
  ByteView h(fixed, kLocalSize);
  if (h.u32() != kLocalSig) return R::failure(formatError("cabeçalho local de " + e.name));
  // Skips to byte 26, the two lengths. They are taken from the local header because its extra
  // field may differ in length from the directory's.
  h.skip(22);
  uint64_t nameLen = h.u16(), extraLen = h.u16();
  uint64_t data = e.localHeaderOffset + kLocalSize + nameLen + extraLen;
  // Checks only where the data starts; data that is cut short shows up as an unexpected end while
  // reading.
  if (data > fileSize_) {
    return R::failure(Error::of(ErrorKind::UnexpectedEnd, "fim inesperado do arquivo zip"));
  }
  return EntryReader::open(
      [this](uint64_t off, char* buf, size_t n) { return readSome(off, buf, n); }, e, data);
}

}  // namespace vdh::zip
