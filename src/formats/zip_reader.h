#pragma once
// A streaming reader of ZIP archives (ZIP64 included), stored and deflated
// entries, with CRC-32 verification. Built on zlib because zlib is the one
// compression library that both the Linux and the Windows (mingw) builds have
// here; the container format itself is small enough to read by hand.
//
// Errors: ErrorKind::Format for a malformed archive or entry,
// ErrorKind::UnexpectedEnd when the data ends
// before the entry does, ErrorKind::Checksum for a CRC-32 mismatch.

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/stream_copy.h"
#include "formats/zip_format.h"

namespace vdh::zip {

// Reads up to n bytes at an offset of the archive; the count read, 0 at its end.
using ReadSome = std::function<size_t(uint64_t offset, char* buf, size_t n)>;

class EntryReader;

class Archive {
 public:
  // Reads the central directory; the entry data is read only when opened.
  static Result<std::unique_ptr<Archive>> open(const std::string& path);

  // In central-directory order.
  const std::vector<Entry>& entries() const { return entries_; }

  // Fails (Plain) for a method other than stored or deflate, (Format) for a
  // bad local header. The reader must not outlive the archive.
  Result<std::unique_ptr<EntryReader>> openEntry(const Entry& e);

 private:
  Archive() = default;
  Error readCentralDirectory();
  // Reads exactly n bytes at `offset` into buf; UnexpectedEnd when the file is shorter.
  Error readAt(uint64_t offset, char* buf, size_t n);
  // Reads up to n bytes at `offset`; the count read.
  size_t readSome(uint64_t offset, char* buf, size_t n);

  std::ifstream in_;
  uint64_t fileSize_ = 0;
  std::vector<Entry> entries_;
};

// The uncompressed data of one entry, checked against its CRC-32 and size
// when the end is reached.
class EntryReader {
 public:
  // The data of `e` stored from `dataOffset` on; fails (Plain) for a method
  // other than stored or deflate.
  static Result<std::unique_ptr<EntryReader>> open(ReadSome read, const Entry& e,
                                                   uint64_t dataOffset);
  ~EntryReader();
  EntryReader(const EntryReader&) = delete;
  EntryReader& operator=(const EntryReader&) = delete;

  ReadResult read(char* buf, size_t cap);
  // A Reader over this entry, for copyCtx.
  Reader reader();

 private:
  EntryReader(ReadSome read, const Entry& e, uint64_t dataOffset);
  Error init();
  ReadResult readStored(char* buf, size_t cap);
  ReadResult readDeflated(char* buf, size_t cap);
  Error refill();
  Error finish();

  ReadSome read_;
  Entry entry_;
  uint64_t next_;    // archive offset of the next compressed byte
  uint64_t leftIn_;  // compressed bytes not read from the archive yet
  uint64_t produced_ = 0;
  uint32_t crc_ = 0;
  bool done_ = false;
  Error failed_;
  struct Inflater;
  std::unique_ptr<Inflater> z_;
};

}  // namespace vdh::zip
