#include "launcher/session/own_files.h"

#include <optional>

#include "base/files.h"
#include "base/text.h"
#include "formats/launcher_ini.h"
#include "ports/platform.h"

namespace vdh {

namespace {

// Steps through the non-empty path elements other than "." one at a time,
// without copying them: a check compares every client file's path with the
// launcher's own, and most differ early.
class Elements {
 public:
  explicit Elements(std::string_view path) : path_(path) {}
  std::optional<std::string_view> next() {
    while (pos_ <= path_.size()) {
      size_t end = pos_;
      while (end < path_.size() && path_[end] != '/' && path_[end] != '\\') ++end;
      std::string_view part = path_.substr(pos_, end - pos_);
      pos_ = end + 1;
      if (!part.empty() && part != ".") return part;
    }
    return std::nullopt;
  }

 private:
  std::string_view path_;
  size_t pos_ = 0;
};

size_t countElements(std::string_view path) {
  size_t n = 0;
  for (Elements e(path); e.next();) ++n;
  return n;
}

// Windows drops trailing dots and spaces from every name it is given.
std::string_view withoutTrailingDots(std::string_view name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  return name;
}

std::string windowsForm(std::string_view name) {
  return lowerText(withoutTrailingDots(name));
}

bool isDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool isHex(std::string_view s) {
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Splits at the last dot that is not the first character.
std::pair<std::string, std::string> baseAndExtension(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {name, ""};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

// The characters a long name keeps in its short form: no spaces or dots, and
// the ones 8.3 names cannot hold turned into "_".
std::string shortChars(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' || c == '.') continue;
    out += std::string_view("+,;=[]").find(c) == std::string_view::npos ? c : '_';
  }
  return out;
}

// "launch~1.ini" for "launcher.ini": up to six leading characters of the name,
// "~" and a number; or, once many names share a start, two characters, four
// hexadecimal digits of a hash, "~" and a number. Either way the extension's
// first three characters follow.
bool isShortFormOf(const std::string& element, const std::string& longName) {
  auto [base, ext] = baseAndExtension(element);
  size_t tilde = base.rfind('~');
  if (tilde == std::string::npos || tilde == 0 || base.size() > 8 || ext.size() > 3) return false;
  if (!isDigits(std::string_view(base).substr(tilde + 1))) return false;
  const std::string stem = base.substr(0, tilde);
  auto [longBase, longExt] = baseAndExtension(longName);
  const std::string chars = shortChars(longBase);
  if (shortChars(longExt).substr(0, 3) != ext) return false;
  if (chars.starts_with(stem)) return true;
  return stem.size() == 6 && chars.starts_with(stem.substr(0, 2)) &&
         isHex(std::string_view(stem).substr(2));
}

// Whether the leading elements of `path` name those of `own`: with equal
// depths the same file, with `path` deeper a file inside the folder `own`.
bool sameElements(std::string_view path, std::string_view own) {
  Elements p(path);
  for (Elements o(own); auto ownPart = o.next();) {
    auto part = p.next();
    if (!part) return false;
    // Most elements are the very same bytes (the client folder's own path),
    // and those need none of the lowering and short-form work below.
    if (*part == *ownPart) continue;
    if (!sameWindowsName(*part, *ownPart) && !sameWindowsName(*ownPart, *part)) return false;
  }
  return true;
}

}  // namespace

std::string freshBuildOf(const std::string& executable) {
  return executable + ".new";
}

std::string replacedBuildOf(const std::string& executable) {
  return executable + ".old";
}

bool sameWindowsName(std::string_view element, std::string_view longName) {
  // Only a name with a "~" can be a short form; the others compare in place,
  // as this runs for every file of a client check.
  if (element.find('~') == std::string_view::npos) {
    return equalFold(withoutTrailingDots(element), withoutTrailingDots(longName));
  }
  const std::string a = windowsForm(element);
  const std::string b = windowsForm(longName);
  return a == b || isShortFormOf(a, b);
}

OwnFiles ownFilesOf(const LauncherPaths& paths, const std::string& launcherCopyName,
                    const std::string& clientDir) {
  OwnFiles own;
  auto executable = [&own](const std::string& path) {
    for (const auto& file : {path, freshBuildOf(path), replacedBuildOf(path)}) {
      own.files.push_back(file);
    }
  };
  if (!paths.exePath.empty()) executable(paths.exePath);
  if (!clientDir.empty()) {
    // The copy that an install places in the client folder is the launcher players start.
    for (PathStyle style : {PathStyle::Windows, PathStyle::Posix}) {
      executable(joinPath(clientDir, launcherFileName(style)));
    }
    if (!launcherCopyName.empty()) executable(joinPath(clientDir, launcherCopyName));
    own.files.push_back(launcherIniIn(clientDir));
  }
  if (!paths.exeDir.empty()) own.files.push_back(launcherIniIn(paths.exeDir));
  if (!paths.dataDir.empty()) own.folders.push_back(paths.dataDir);
  return own;
}

bool namesOwnFile(const OwnFiles& own, const std::string& whole) {
  // The system reads a path only up to its first NUL: that is the file it opens.
  const std::string_view path = std::string_view(whole).substr(0, whole.find('\0'));
  // Counting first spares comparing the names of most of a client's files,
  // which lie at other depths than the launcher's files.
  const size_t depth = countElements(path);
  for (const auto& f : own.files) {
    if (countElements(f) == depth && sameElements(path, f)) return true;
  }
  for (const auto& d : own.folders) {
    if (countElements(d) <= depth && sameElements(path, d)) return true;
  }
  return false;
}

}  // namespace vdh
