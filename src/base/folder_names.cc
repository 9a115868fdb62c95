/*
 * Lists one folder, without descending, and collects the entries that end in the suffix into an
 * ordered set. The match is case-sensitive and takes files and folders alike. Both system branches
 * apply the same test and cut.
 */
#include "base/folder_names.h"

#include "base/files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#endif

namespace vdh {

#ifdef _WIN32

std::set<std::string, std::less<>> namesEndingWith(const std::string& utf8Folder,
                                                   std::string_view asciiSuffix) {
  std::set<std::string, std::less<>> names;
  const std::wstring pattern = (toPath(utf8Folder) / L"*").native();
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                              nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) return names;
  // Widens char by char, which is right only for an ASCII suffix.
  const std::wstring suffix(asciiSuffix.begin(), asciiSuffix.end());
  // FindFirstFileExW has already filled `found` with the first entry, so the test runs before the
  // next one is fetched.
  do {
    const std::wstring_view name(found.cFileName);
    if (name.size() > suffix.size() && name.ends_with(suffix)) {
      names.insert(fromPath(fs::path(std::wstring(name.substr(0, name.size() - suffix.size())))));
    }
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return names;
}

#else

std::set<std::string, std::less<>> namesEndingWith(const std::string& utf8Folder,
                                                   std::string_view asciiSuffix) {
  std::set<std::string, std::less<>> names;
  DIR* dir = opendir(utf8Folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name(entry->d_name);
    // Strictly longer, so no empty name gets in: with ".ini", "a.ini" gives "a" and a file named
    // just ".ini" is passed over.
    if (name.size() > asciiSuffix.size() && name.ends_with(asciiSuffix)) {
      names.emplace(name.substr(0, name.size() - asciiSuffix.size()));
    }
  }
  closedir(dir);
  return names;
}

#endif

}  // namespace vdh
