#include "launcher/update/side_files.h"

#include "base/files.h"

namespace vdh {

namespace {

constexpr std::string_view kSideSuffix = ".part";

// The names of the files in `folder` that have a side file beside them.
std::set<std::string, std::less<>> listSideFiles(std::string_view folder) {
  std::set<std::string, std::less<>> names;
  std::error_code ec;
  const auto suffix = fs::path(kSideSuffix).native();
  for (fs::directory_iterator it(toPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    // Compared in the system's own form: converting every name of a large
    // folder to UTF-8 would cost more than the listing.
    const auto& native = it->path().native();
    if (!native.ends_with(suffix)) continue;
    std::string name = fromPath(it->path().filename());
    name.resize(name.size() - kSideSuffix.size());
    names.insert(std::move(name));
  }
  return names;
}

}  // namespace

std::string sideFileOf(const std::string& file) {
  return file + std::string(kSideSuffix);
}

const SideFiles::Names& SideFiles::namesIn(std::string_view folder) {
  auto it = folders_.find(folder);
  if (it == folders_.end()) it = folders_.emplace(folder, listSideFiles(folder)).first;
  return it->second;
}

bool SideFiles::besides(const std::string& file) {
  const auto [folder, name] = splitFolder(file);
  std::lock_guard lock(mu_);
  const auto& names = namesIn(folder);
  return names.find(name) != names.end();
}

}  // namespace vdh
