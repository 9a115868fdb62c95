/*
 * Unpacks one archive entry as a stream, pulling its bytes through a supplied read function and
 * checking size and CRC-32 as they go out. Opening refuses unknown methods and prepares zlib where
 * it is needed; each read then takes the stored or the deflate path, and both advance the same
 * source position and count of compressed bytes left. The final checks run only when the end is
 * reached, so earlier bytes are provisional until a read reports the end without an error.
 */
#include <zlib.h>

#include <algorithm>
#include <limits>

#include "base/io_block.h"
#include "formats/crc32.h"
#include "formats/zip_reader.h"

namespace vdh::zip {

namespace {

constexpr size_t kInputChunk = 256 * 1024;

Error unexpectedEnd() {
  return Error::of(ErrorKind::UnexpectedEnd, "fim inesperado dos dados do arquivo zip");
}

}  // namespace

struct EntryReader::Inflater {
  z_stream s{};
  // Set only once inflateInit2 has succeeded, so the destructor never ends a stream that was not
  // initialised.
  bool live = false;
  // Sized to the entry when that is less: a package holds many small entries.
  IoBlock in;
  size_t inSize = 0;
  ~Inflater() {
    if (live) inflateEnd(&s);
  }
};

EntryReader::EntryReader(ReadSome read, const Entry& e, uint64_t dataOffset)
    : read_(std::move(read)), entry_(e), next_(dataOffset), leftIn_(e.compressedSize) {}

Result<std::unique_ptr<EntryReader>> EntryReader::open(ReadSome read, const Entry& e,
                                                       uint64_t dataOffset) {
  using R = Result<std::unique_ptr<EntryReader>>;
  if (e.method != 0 && e.method != 8) {
    // Not damage: the archive may be sound, this reader just cannot unpack it.
    return R::failure(
        Error::plain("método de compressão " + std::to_string(e.method) + " não suportado"));
  }
  std::unique_ptr<EntryReader> r(new EntryReader(std::move(read), e, dataOffset));
  if (auto err = r->init(); err.failed()) return R::failure(err);
  return R::success(std::move(r));
}

EntryReader::~EntryReader() = default;

Error EntryReader::init() {
  // A stored entry needs no inflater: z_ stays null, and read never takes the deflate path for it.
  if (entry_.method == 0) {
    if (entry_.compressedSize != entry_.size) {
      return Error::of(ErrorKind::Format, "tamanhos diferentes numa entrada sem compressão");
    }
    return {};
  }
  z_ = std::make_unique<Inflater>();
  // Negative window bits select raw deflate, since ZIP data has no zlib header or trailer.
  if (inflateInit2(&z_->s, -MAX_WBITS) != Z_OK) return Error::plain("zlib: sem memória");
  z_->live = true;
  // A 100-byte entry gets a 100-byte buffer and a 1 MiB entry gets 256 KiB; the lower bound of 1
  // keeps the buffer from being empty.
  z_->inSize =
      static_cast<size_t>(std::clamp<uint64_t>(entry_.compressedSize, 1, uint64_t{kInputChunk}));
  z_->in = newIoBlock(z_->inSize);
  return {};
}

// The returned function holds a bare pointer to this object and must not outlive it.
Reader EntryReader::reader() {
  return [this](char* buf, size_t cap) { return read(buf, cap); };
}

ReadResult EntryReader::read(char* buf, size_t cap) {
  // The first error is kept and repeated by later calls, so a failed entry cannot be resumed.
  if (failed_.failed()) return {0, false, failed_};
  if (done_) return {0, true, {}};
  ReadResult r = entry_.method == 0 ? readStored(buf, cap) : readDeflated(buf, cap);
  if (r.error.ok() && r.n > 0) {
    crc_ = crc32Update(crc_, buf, r.n);
    produced_ += r.n;
    // A stream that inflates beyond its recorded size is stopped at once, not at its end.
    if (produced_ > entry_.size)
      r.error = Error::of(ErrorKind::Format, "entrada maior que o registrado");
  }
  if (r.error.ok() && r.end) r.error = finish();
  // A failing call reports no bytes, even if some were already written to buf.
  if (r.error.failed()) {
    failed_ = r.error;
    r.n = 0;
    r.end = false;
  }
  done_ = r.end;
  return r;
}

ReadResult EntryReader::readStored(char* buf, size_t cap) {
  size_t want = static_cast<size_t>(std::min<uint64_t>(cap, leftIn_));
  if (want == 0) return {0, true, {}};
  size_t got = read_(next_, buf, want);
  if (got == 0) return {0, false, unexpectedEnd()};
  next_ += got;
  leftIn_ -= got;
  return {got, leftIn_ == 0, {}};
}

// Call this only when zlib has used up its input, because the buffer is overwritten from its
// start.
Error EntryReader::refill() {
  size_t want = static_cast<size_t>(std::min<uint64_t>(z_->inSize, leftIn_));
  if (want == 0) return unexpectedEnd();
  size_t got = read_(next_, z_->in.get(), want);
  if (got == 0) return unexpectedEnd();
  next_ += got;
  leftIn_ -= got;
  z_->s.next_in = reinterpret_cast<Bytef*>(z_->in.get());
  z_->s.avail_in = static_cast<uInt>(got);
  return {};
}

ReadResult EntryReader::readDeflated(char* buf, size_t cap) {
  auto& s = z_->s;
  // zlib counts output in uInt, so a larger buffer is filled over several calls.
  cap = std::min<size_t>(cap, std::numeric_limits<uInt>::max());
  s.next_out = reinterpret_cast<Bytef*>(buf);
  s.avail_out = static_cast<uInt>(cap);
  // Returns early once there is some output and the input is used up, rather than waiting on the
  // source to fill buf.
  while (s.avail_out > 0) {
    if (s.avail_in == 0) {
      if (auto e = refill(); e.failed()) return {0, false, e};
    }
    int rc = inflate(&s, Z_NO_FLUSH);
    size_t n = cap - s.avail_out;
    if (rc == Z_STREAM_END) return {n, true, {}};
    if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT) {
      return {0, false, Error::of(ErrorKind::Format, "dados comprimidos inválidos")};
    }
    if (rc == Z_MEM_ERROR) return {0, false, Error::plain("zlib: sem memória")};
    // Z_BUF_ERROR with input left means no progress was possible; more input follows below.
    if (n > 0 && (s.avail_in == 0 || rc == Z_BUF_ERROR)) return {n, false, {}};
  }
  return {cap, false, {}};
}

Error EntryReader::finish() {
  // Only an entry that came out short fails here; read has already stopped one that is too long.
  if (produced_ != entry_.size) {
    return Error::of(ErrorKind::Format, "tamanho diferente do registrado em " + entry_.name);
  }
  if (crc_ != entry_.crc32) {
    return Error::of(ErrorKind::Checksum,
                     "soma de verificação CRC-32 não confere em " + entry_.name);
  }
  return {};
}

}  // namespace vdh::zip
