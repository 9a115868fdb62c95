/*
 * Writes a chunk index to compact bytes, reads it back strictly, and builds its entries from a
 * stream. The encoder and decoder must keep the same field order: signature, version, hash size,
 * three chunker bounds, file size, count, then a varint length and a hash for each chunk.
 * ChunkHasher feeds the same bytes to the chunker and to the caller's digest, and turns each cut
 * into one entry with its offset. Its finish call must come after the last feed, or the bytes
 * after the last cut are never reported.
 */
#include "formats/chunk_index.h"

#include <bit>

#include "base/text.h"

namespace vdh {

namespace {

constexpr std::string_view kMagic = "VDCX";
constexpr uint8_t kVersion = 1;
// 64 MiB. As no accepted length exceeds params.max, and that stays within this bound, the
// decoder's narrowing to 32 bits loses nothing.
constexpr uint32_t kLargestChunk = 64u << 20;
// The smallest a chunk entry can be: one length byte and the hash.
constexpr size_t kSmallestEntry = 1 + sizeof(ChunkHash);

// Least significant byte first, whatever the machine's own order: 1000 in four bytes is E8 03 00
// 00.
void putFixed(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Seven bits a byte, lowest first, the high bit set while more follow: 300 becomes AC 02.
void putVarint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7f) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

// Reads little-endian fields and varints, remembering the first overrun.
class Reader {
 public:
  explicit Reader(std::string_view b) : b_(b) {}

  bool fixed(uint64_t& v, int bytes) {
    // at_ never passes the end, so the subtraction cannot wrap; comparing at_ + bytes with the
    // size could overflow for a large count.
    if (b_.size() - at_ < static_cast<size_t>(bytes)) return false;
    v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t{static_cast<uint8_t>(b_[at_ + i])} << (8 * i);
    at_ += static_cast<size_t>(bytes);
    return true;
  }

  // At most five bytes, the most a 32-bit length takes.
  bool varint(uint64_t& v) {
    v = 0;
    // Five bytes carry up to 35 bits, so a result may still exceed 32 bits; the caller has to
    // check its range before narrowing it.
    for (int shift = 0; shift < 35; shift += 7) {
      if (at_ == b_.size()) return false;
      const auto byte = static_cast<uint8_t>(b_[at_++]);
      v |= uint64_t{byte & 0x7fu} << shift;
      // One spelling per number: a closing zero byte is refused.
      if ((byte & 0x80) == 0) return byte != 0 || shift == 0;
    }
    return false;
  }

  bool bytes(uint8_t* out, size_t n) {
    if (b_.size() - at_ < n) return false;
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(b_[at_ + i]);
    at_ += n;
    return true;
  }

  bool prefix(std::string_view p) {
    if (b_.substr(at_, p.size()) != p) return false;
    at_ += p.size();
    return true;
  }

  size_t left() const { return b_.size() - at_; }

 private:
  std::string_view b_;
  size_t at_ = 0;
};

bool saneParams(const ChunkerParams& p) {
  // Chunker derives its masks from the trailing zero bits of the average, which give its logarithm
  // only for a power of two.
  return p.min >= 64 && p.min <= p.average && p.average <= p.max && p.max <= kLargestChunk &&
         std::has_single_bit(p.average);
}

Result<ChunkIndex> refused(const char* why) {
  return Result<ChunkIndex>::failure(
      Error::plain(std::string("índice de blocos inválido: ") + why));
}

}  // namespace

std::string encodeChunkIndex(const ChunkIndex& index) {
  std::string out(kMagic);
  out.push_back(static_cast<char>(kVersion));
  out.push_back(static_cast<char>(sizeof(ChunkHash)));
  putFixed(out, index.params.min, 4);
  putFixed(out, index.params.average, 4);
  putFixed(out, index.params.max, 4);
  putFixed(out, index.fileSize, 8);
  putFixed(out, index.chunks.size(), 4);
  for (const auto& c : index.chunks) {
    putVarint(out, c.length);
    out.append(reinterpret_cast<const char*>(c.hash.data()), c.hash.size());
  }
  return out;
}

Result<ChunkIndex> decodeChunkIndex(std::string_view bytes) {
  Reader r(bytes);
  uint64_t version = 0, hashBytes = 0, min = 0, average = 0, max = 0, count = 0;
  ChunkIndex index;
  if (!r.prefix(kMagic)) return refused("assinatura");
  if (!r.fixed(version, 1) || version != kVersion) return refused("versão");
  if (!r.fixed(hashBytes, 1) || hashBytes != sizeof(ChunkHash)) return refused("hash");
  if (!r.fixed(min, 4) || !r.fixed(average, 4) || !r.fixed(max, 4)) return refused("cabeçalho");
  index.params = {static_cast<uint32_t>(min), static_cast<uint32_t>(average),
                  static_cast<uint32_t>(max)};
  if (!saneParams(index.params)) return refused("parâmetros");
  if (!r.fixed(index.fileSize, 8) || !r.fixed(count, 4)) return refused("cabeçalho");
  // Checked before the resize, so that a false count cannot ask for more memory than the input
  // justifies: with 170 bytes left, at 17 or more an entry, a count above 10 is refused.
  if (count > r.left() / kSmallestEntry) return refused("contagem");
  index.chunks.resize(count);
  uint64_t sum = 0;
  for (auto& c : index.chunks) {
    uint64_t length = 0;
    if (!r.varint(length) || length == 0 || length > index.params.max) return refused("tamanho");
    if (!r.bytes(c.hash.data(), c.hash.size())) return refused("fim");
    c.length = static_cast<uint32_t>(length);
    sum += length;
    if (sum > index.fileSize) return refused("soma");
  }
  if (sum != index.fileSize) return refused("soma");
  if (r.left() != 0) return refused("sobra");
  return Result<ChunkIndex>::success(std::move(index));
}

ChunkHash chunkHashOfHex(std::string_view hex) {
  ChunkHash h{};
  // Two digits make one byte, so a 64-digit digest gives its first 32 digits. Shorter text leaves
  // the remaining bytes zero, and a character that is no hex digit counts as 0.
  for (size_t i = 0; i < h.size() && 2 * i + 1 < hex.size(); ++i) {
    const int hi = hexDigitValue(hex[2 * i]);
    const int lo = hexDigitValue(hex[2 * i + 1]);
    h[i] = static_cast<uint8_t>(((hi < 0 ? 0 : hi) << 4) | (lo < 0 ? 0 : lo));
  }
  return h;
}

ChunkHasher::ChunkHasher(Update update, HexDigest hexDigest, OnChunk onChunk, ChunkerParams p)
    : chunker_(p),
      update_(std::move(update)),
      hexDigest_(std::move(hexDigest)),
      onChunk_(std::move(onChunk)) {}

void ChunkHasher::feed(const char* data, size_t n) {
  while (n > 0) {
    // Read before the scan, which resets the pending length when it cuts: with 10000 bytes pending
    // and a cut after 30000 more, the chunk is 40000 long.
    const uint64_t before = chunker_.pending();
    const auto step = chunker_.scan(reinterpret_cast<const uint8_t*>(data), n);
    // Only the bytes up to the cut, and before endChunk, which closes the digest; the rest of the
    // block belongs to the next chunk.
    update_(data, step.taken);
    if (step.cut) endChunk(before + step.taken);
    data += step.taken;
    n -= step.taken;
  }
}

void ChunkHasher::finish() {
  // Nothing is pending after a cut at the very end or for an empty stream, so no zero-length
  // chunk, which the decoder refuses, is produced.
  if (chunker_.pending() > 0) endChunk(chunker_.pending());
}

void ChunkHasher::endChunk(uint64_t length) {
  IndexedChunk c;
  c.length = static_cast<uint32_t>(length);
  c.hash = chunkHashOfHex(hexDigest_());
  onChunk_(offset_, c);
  // Advanced after the callback, which is given the chunk's start.
  offset_ += length;
}

}  // namespace vdh
