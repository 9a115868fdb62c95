#pragma once
// Client files unpacked ahead, while the package was still arriving: each one
// waits in the install folder's staging folder, named by the offset of its
// local header, until the package's central directory confirms it.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "formats/zip_format.h"

namespace vdh {

// The staging folder inside an install folder. It lives only while one
// install attempt runs: each attempt removes it when it starts and ends.
std::string stagingFolderOf(const std::string& installDir);

struct StagedEntries {
  std::string folder;
  // What the local header promised and the unpacked data matched.
  struct Facts {
    uint64_t size = 0;
    uint64_t compressedSize = 0;
    uint32_t crc32 = 0;
    uint16_t method = 0;
  };
  std::unordered_map<uint64_t, Facts> byOffset;
  uint64_t bytes = 0;

  void add(const zip::Entry& local);
  // Removes every staged file and forgets them all.
  void clear();
  // The staged file with the data the central directory describes for `e`;
  // nothing when none was staged or the two records disagree.
  std::optional<std::string> fileFor(const zip::Entry& e) const;
  std::string pathAt(uint64_t offset) const;
};

}  // namespace vdh
