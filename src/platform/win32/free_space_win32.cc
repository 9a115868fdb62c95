/*
 * Finds the free space for a path that need not exist yet: it climbs from parent to parent until
 * it meets an existing folder, then asks Windows about that one.
 */
#include <windows.h>

#include "base/path_rules.h"
#include "platform/win32/desktop_win32.h"
#include "platform/win32/utf16.h"

namespace vdh::win {

namespace {

bool isFolder(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

}  // namespace

std::string windowsParent(const std::string& path) {
  const std::string volume = windowsVolume(path);
  size_t i = path.size();
  while (i > volume.size() && !isSeparator(path[i - 1])) --i;
  std::string dir = path.substr(volume.size(), i - volume.size());
  while (dir.size() > 1 && isSeparator(dir.back())) dir.pop_back();
  // Nothing is left for a bare name such as "saves", which gives ".", or for a volume alone, which
  // gives itself.
  if (dir.empty()) return volume.empty() ? "." : volume;
  return cleanWindowsPath(volume + dir);
}

std::optional<uint64_t> Win32Desktop::freeSpace(const std::string& path) {
  std::string p = path.empty() ? "." : path;
  for (;;) {
    const std::wstring wide = widen(p);
    if (!wide.empty() && isFolder(wide)) {
      ULARGE_INTEGER forCaller{}, total{}, totalFree{};
      if (!GetDiskFreeSpaceExW(wide.c_str(), &forCaller, &total, &totalFree)) return std::nullopt;
      // The caller's share, which can be below the volume's free space under a quota.
      return forCaller.QuadPart;
    }
    const std::string parent = windowsParent(p);
    // A root is its own parent, so without this check a missing drive would loop forever.
    if (parent == p) return std::nullopt;
    p = parent;
  }
}

}  // namespace vdh::win
