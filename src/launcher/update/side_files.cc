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

const SideFiles::Names& SideFiles::namesIn(std::string_view folder) {
  auto it = folders_.find(folder);
  if (it == folders_.end())
    it = folders_.emplace(folder, namesEndingWith(std::string(folder), kSideSuffix)).first;
  return it->second;
}

bool SideFiles::besides(const std::string& file) {
  const auto [folder, name] = splitFolder(file);
  std::lock_guard lock(mu_);
  const auto& names = namesIn(folder);
  return names.find(name) != names.end();
}

}  // namespace vdh
