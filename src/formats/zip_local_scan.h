#pragma once
// Walks a ZIP archive front to back by its local headers, so that entries can
// be unpacked while the archive is still arriving. Only the central directory
// says what the archive holds: what this scan finds is a candidate until the
// directory confirms it.

#include <cstdint>
#include <memory>
#include <optional>

#include "formats/zip_reader.h"

namespace vdh::zip {

class LocalScan {
 public:
  // `read` may wait for bytes that have not arrived yet; 0 means they never will.
  explicit LocalScan(ReadSome read) : read_(std::move(read)) {}

  // The next entry, its localHeaderOffset set and its sizes and CRC as the
  // local header gives them. Nothing at the central directory, at the end of
  // the bytes, or at the first entry whose data cannot be found from its
  // header alone (sizes after the data, encryption): the scan ends there.
  std::optional<Entry> next();

  // The data of the entry `next` returned last. Reading it is optional: the
  // following `next` starts after it either way.
  Result<std::unique_ptr<EntryReader>> openData();

 private:
  ReadSome read_;
  uint64_t pos_ = 0;
  Entry current_;
  uint64_t dataOffset_ = 0;
  bool ended_ = false;
};

}  // namespace vdh::zip
