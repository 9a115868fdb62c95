#include <sys/stat.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <system_error>

#include "platform/linux/desktop_linux.h"

namespace vdh {

namespace {

namespace fs = std::filesystem;

// The folder itself when it exists, else its nearest existing ancestor, so
// that a folder about to be created is measured on the volume it will live on.
std::optional<fs::path> nearestFolder(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(path), ec).lexically_normal();
  if (ec) return std::nullopt;
  for (;;) {
    if (fs::is_directory(p, ec)) return p;
    fs::path parent = p.parent_path();
    if (parent.empty() || parent == p) return std::nullopt;
    p = parent;
  }
}

}  // namespace

std::optional<uint64_t> LinuxDesktop::freeSpace(const std::string& path) {
  auto folder = nearestFolder(path);
  if (!folder) return std::nullopt;
  struct statvfs st {};
  if (statvfs(folder->c_str(), &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize);
}

// The mount point: the highest ancestor still on the same device.
std::string LinuxDesktop::volumeName(const std::string& path) {
  auto folder = nearestFolder(path);
  if (!folder) return "";
  std::error_code ec;
  fs::path p = fs::canonical(*folder, ec);
  if (ec) return "";
  struct stat st {};
  if (stat(p.c_str(), &st) != 0) return "";
  const dev_t dev = st.st_dev;
  for (;;) {
    fs::path parent = p.parent_path();
    if (parent.empty() || parent == p) return p.string();
    if (stat(parent.c_str(), &st) != 0 || st.st_dev != dev) return p.string();
    p = parent;
  }
}

}  // namespace vdh
