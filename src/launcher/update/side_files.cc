/*
 * Answers from a listing kept since a folder's first lookup, so side files that appear or vanish
 * later go unnoticed.
 */
#include "launcher/update/side_files.h"

#include "base/files.h"
#include "base/folder_names.h"

namespace vdh {

namespace {

constexpr std::string_view kSideSuffix = ".part";

}  // namespace

std::string sideFileOf(const std::string& file) {
  return file + std::string(kSideSuffix);
}

bool SideFiles::besides(const std::string& file) {
  const auto [folder, name] = splitFolder(file);
  {
    std::shared_lock lock(mu_);
    if (auto it = folders_.find(folder); it != folders_.end()) return it->second.contains(name);
  }
  // Listed with no lock held, so other lookups go on; when two threads list one folder,
  // try_emplace keeps the first result.
  Names listed = namesEndingWith(std::string(folder), kSideSuffix);
  std::lock_guard lock(mu_);
  auto it = folders_.try_emplace(std::string(folder), std::move(listed)).first;
  return it->second.contains(name);
}

}  // namespace vdh
