#include "launcher/update/side_files.h"

#include "base/files.h"

namespace vdh {

namespace {

constexpr std::string_view kSideSuffix = ".part";

std::set<std::string> listSideFiles(const std::string& folder) {
  std::set<std::string> names;
  std::error_code ec;
  const auto suffix = fs::path(kSideSuffix).native();
  for (fs::directory_iterator it(toPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    // Compared in the system's own form: converting every name of a large
    // folder to UTF-8 would cost more than the listing.
    const auto& native = it->path().native();
    if (native.ends_with(suffix)) names.insert(fromPath(it->path().filename()));
  }
  return names;
}

}  // namespace

std::string sideFileOf(const std::string& file) {
  return file + std::string(kSideSuffix);
}

const std::set<std::string>& SideFiles::namesIn(const std::string& folder) {
  auto it = folders_.find(folder);
  if (it == folders_.end()) it = folders_.emplace(folder, listSideFiles(folder)).first;
  return it->second;
}

bool SideFiles::besides(const std::string& file) {
  const std::string folder = parentDir(file);
  const std::string side = sideFileOf(fileName(file));
  std::lock_guard lock(mu_);
  const auto& names = namesIn(folder);
  return !names.empty() && names.count(side) > 0;
}

}  // namespace vdh
