/*
 * Keeps the entries unpacked ahead, keyed by local header offset, which is also the staged file's
 * name: an entry at offset 1024 lies in the file "1024" of the folder.
 */
#include "launcher/install/staged_entries.h"

#include "base/files.h"

namespace vdh {

std::string stagingFolderOf(const std::string& installDir) {
  return joinPath(installDir, ".instalando");
}

void StagedEntries::add(const zip::Entry& local) {
  byOffset[local.localHeaderOffset] = {local.size, local.compressedSize, local.crc32, local.method};
  bytes += local.size;
}

void StagedEntries::clear() {
  removeTree(folder);
  byOffset.clear();
  bytes = 0;
}

std::optional<std::string> StagedEntries::fileFor(const zip::Entry& e) const {
  auto it = byOffset.find(e.localHeaderOffset);
  if (it == byOffset.end()) return std::nullopt;
  const Facts& f = it->second;
  // All four facts must agree, otherwise the entry counts as not staged.
  if (f.size != e.size || f.compressedSize != e.compressedSize || f.crc32 != e.crc32 ||
      f.method != e.method) {
    return std::nullopt;
  }
  return pathAt(e.localHeaderOffset);
}

std::string StagedEntries::pathAt(uint64_t offset) const {
  return joinPath(folder, std::to_string(offset));
}

}  // namespace vdh
