/*
 * Streams each input into the archive as a local header followed by raw deflate data, then goes
 * back to rewrite that header once the CRC and sizes are known. What was learned of each entry is
 * kept in a Written, from which the central directory and end records are built last. The output
 * must therefore be seekable. An error stops the work at once and leaves the partial archive at
 * its path.
 */
#include "publish/zip_writer.h"

#include <zlib.h>

#include <cerrno>
#include <fstream>
#include <limits>

#include "base/files.h"
#include "formats/zip_format.h"

namespace vdh::publish {

namespace {

// In a 32-bit or 16-bit field these values mean that the real number is in a ZIP64 record, so
// tests against them use >=: a size of exactly 0xFFFFFFFF needs ZIP64 too.
constexpr uint32_t kMax32 = 0xFFFFFFFF;
constexpr uint16_t kMax16 = 0xFFFF;
// Above this a deflated entry could outgrow 32 bits, so its local header
// reserves the ZIP64 sizes before the compressed size is known.
constexpr uint64_t kLocalZip64From = 0xF0000000;
constexpr uint16_t kUtf8Names = 0x0800;
// The high byte 3 marks Unix, which makes readers take the upper half of the external attributes
// as a file mode; 45 is format version 4.5, the first with ZIP64.
constexpr uint16_t kMadeByUnix = (3 << 8) | 45;
constexpr uint32_t kRegularFile = 0100644u << 16;
constexpr size_t kBlock = 1 << 20;

class Bytes {
 public:
  Bytes& u16(uint64_t v) { return put(v, 2); }
  Bytes& u32(uint64_t v) { return put(v, 4); }
  Bytes& u64(uint64_t v) { return put(v, 8); }
  Bytes& raw(const std::string& s) {
    s_ += s;
    return *this;
  }
  const std::string& str() const { return s_; }

 private:
  Bytes& put(uint64_t v, int n) {
    // ZIP numbers are little-endian, lowest byte first: 0x04034b50 comes out as 50 4b 03 04, the
    // familiar "PK" signature.
    for (int i = 0; i < n; ++i) s_ += static_cast<char>((v >> (8 * i)) & 0xFF);
    return *this;
  }
  std::string s_;
};

struct Written {
  std::string name;
  uint64_t offset = 0;
  uint64_t size = 0;
  uint64_t csize = 0;
  uint32_t crc = 0;
  uint16_t date = 0, time = 0;
  int32_t mtime = 0;
};

// The timestamp field holds signed 32-bit seconds, so times before 1970 become 0 and those past
// 2038 stop at the maximum.
int32_t clampTime(int64_t s) {
  if (s < 0) return 0;
  if (s > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(s);
}

// The extended timestamp's 5 bytes of data are a flag byte, where 1 says that only the
// modification time follows, and the 4-byte time.
std::string timestampField(int32_t mtime) {
  return Bytes()
      .u16(0x5455)
      .u16(5)
      .raw(std::string(1, '\1'))
      .u32(static_cast<uint32_t>(mtime))
      .str();
}

class ZipOut {
 public:
  explicit ZipOut(const std::string& path)
      : out_(toPath(path), std::ios::binary | std::ios::trunc) {}
  bool ok() const { return static_cast<bool>(out_); }
  uint64_t pos() { return static_cast<uint64_t>(out_.tellp()); }
  void write(const std::string& s) { write(s.data(), s.size()); }
  void write(const char* p, size_t n) { out_.write(p, static_cast<std::streamsize>(n)); }
  void seek(uint64_t at) { out_.seekp(static_cast<std::streamoff>(at)); }
  Error status() { return out_ ? Error{} : Error::plain(lastSystemError()); }
  Error close() {
    out_.close();
    return status();
  }

 private:
  std::ofstream out_;
};

// Written twice per entry, so both calls must give the same length. That is why zip64 is passed in
// and not worked out from the sizes, which are still 0 the first time.
std::string localHeader(const Written& w, bool zip64) {
  Bytes extra;
  if (zip64) extra.u16(1).u16(16).u64(w.size).u64(w.csize);
  extra.raw(timestampField(w.mtime));
  Bytes h;
  h.u32(0x04034b50).u16(zip64 ? 45 : 20).u16(kUtf8Names).u16(8).u16(w.time).u16(w.date);
  h.u32(w.crc).u32(zip64 ? kMax32 : w.csize).u32(zip64 ? kMax32 : w.size);
  h.u16(w.name.size()).u16(extra.str().size()).raw(w.name).raw(extra.str());
  return h.str();
}

std::string centralHeader(const Written& w) {
  Bytes z64;
  // Only the values that overflow are stored, in this fixed order, since a reader matches them to
  // the fields holding the marker. A small file at offset 5 GiB gets just the 8-byte offset.
  if (w.size >= kMax32) z64.u64(w.size);
  if (w.csize >= kMax32) z64.u64(w.csize);
  if (w.offset >= kMax32) z64.u64(w.offset);
  Bytes extra;
  if (!z64.str().empty()) extra.u16(1).u16(z64.str().size()).raw(z64.str());
  extra.raw(timestampField(w.mtime));
  Bytes h;
  h.u32(0x02014b50).u16(kMadeByUnix).u16(z64.str().empty() ? 20 : 45).u16(kUtf8Names).u16(8);
  h.u16(w.time).u16(w.date).u32(w.crc);
  h.u32(std::min<uint64_t>(w.csize, kMax32)).u32(std::min<uint64_t>(w.size, kMax32));
  h.u16(w.name.size()).u16(extra.str().size()).u16(0).u16(0).u16(0).u32(kRegularFile);
  h.u32(std::min<uint64_t>(w.offset, kMax32)).raw(w.name).raw(extra.str());
  return h.str();
}

std::string endRecords(uint64_t count, uint64_t cdOffset, uint64_t cdSize) {
  Bytes b;
  uint64_t end64At = cdOffset + cdSize;
  bool zip64 = count >= kMax16 || cdOffset >= kMax32 || cdSize >= kMax32;
  if (zip64) {
    // 44 counts the bytes of this record after the length field itself: 2+2+4+4 and four 8-byte
    // numbers. The locator that follows points back to it through end64At.
    b.u32(0x06064b50).u64(44).u16(kMadeByUnix).u16(45).u32(0).u32(0);
    b.u64(count).u64(count).u64(cdSize).u64(cdOffset);
    b.u32(0x07064b50).u32(0).u64(end64At).u32(1);
  }
  b.u32(0x06054b50).u16(0).u16(0);
  b.u16(std::min<uint64_t>(count, kMax16)).u16(std::min<uint64_t>(count, kMax16));
  b.u32(std::min<uint64_t>(cdSize, kMax32)).u32(std::min<uint64_t>(cdOffset, kMax32)).u16(0);
  return b.str();
}

// Deflates one file into the archive and fills in its sizes and CRC.
Error deflateFile(ZipOut& out, const ZipInput& in, Written& w,
                  const std::function<void(int64_t)>& progress) {
  std::ifstream src(toPath(in.source), std::ios::binary);
  if (!src) return Error::plain(in.source + ": " + lastSystemError());
  z_stream z{};
  // Negative window bits give raw deflate without the zlib header and trailer, as ZIP entries
  // require.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    return Error::plain("zlib: sem memória");
  }
  std::string inBuf(kBlock, '\0'), outBuf(kBlock, '\0');
  uLong crc = crc32(0, nullptr, 0);
  Error failure;
  for (bool last = false; !last && failure.ok();) {
    src.read(inBuf.data(), static_cast<std::streamsize>(inBuf.size()));
    auto n = static_cast<size_t>(src.gcount());
    if (src.bad()) failure = Error::plain(in.source + ": " + lastSystemError());
    // An empty file, or one that is an exact multiple of the block, ends on a read of 0 bytes;
    // that pass must still run so that Z_FINISH closes the stream.
    last = src.eof() || n == 0;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(inBuf.data()), static_cast<uInt>(n));
    w.size += n;
    z.next_in = reinterpret_cast<Bytef*>(inBuf.data());
    z.avail_in = static_cast<uInt>(n);
    // A full output buffer means deflate may hold more, so it is called again until some room is
    // left over.
    do {
      z.next_out = reinterpret_cast<Bytef*>(outBuf.data());
      z.avail_out = static_cast<uInt>(outBuf.size());
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      size_t have = outBuf.size() - z.avail_out;
      out.write(outBuf.data(), have);
      w.csize += have;
    } while (z.avail_out == 0);
    if (progress && n > 0) progress(static_cast<int64_t>(n));
  }
  // Read errors leave the loop through failure instead of returning, so zlib's memory is freed on
  // that path as well.
  deflateEnd(&z);
  w.crc = static_cast<uint32_t>(crc);
  if (failure.failed()) return failure;
  return out.status();
}

}  // namespace

Error writeZip(const std::string& path, const std::vector<ZipInput>& inputs,
               const std::function<void(int64_t)>& progress) {
  ZipOut out(path);
  if (!out.ok()) return Error::plain(path + ": " + lastSystemError());
  std::vector<Written> done;
  for (const auto& in : inputs) {
    auto st = statFile(in.source);
    if (!st.ok()) return Error::plain(in.source + ": " + st.error.text);
    Written w;
    w.name = in.name;
    w.offset = out.pos();
    w.mtime = clampTime(in.mtimeSeconds);
    zip::toDosTime(w.mtime, w.date, w.time);
    // Decided once, before compressing, because the header's length can't change after data
    // follows it. The threshold leaves about 256 MiB for data that grows when deflated.
    bool zip64 = static_cast<uint64_t>(st.value.size) >= kLocalZip64From;
    out.write(localHeader(w, zip64));
    if (auto e = deflateFile(out, in, w, progress); e.failed()) return e;
    uint64_t end = out.pos();
    // The first header held zeros for CRC and sizes. It is overwritten in place, and the position
    // then returns to the end so the next entry doesn't land on this one's data.
    out.seek(w.offset);
    out.write(localHeader(w, zip64));
    out.seek(end);
    if (auto e = out.status(); e.failed()) return e;
    done.push_back(std::move(w));
  }
  uint64_t cdOffset = out.pos();
  for (const auto& w : done) out.write(centralHeader(w));
  uint64_t cdSize = out.pos() - cdOffset;
  out.write(endRecords(done.size(), cdOffset, cdSize));
  return out.close();
}

}  // namespace vdh::publish
