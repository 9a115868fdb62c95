#include "launcher/update/own_files.h"

#include "base/files.h"
#include "base/text.h"
#include "launcher/session/launcher.h"

namespace vdh {

namespace {

// Calls `f` with each non-empty path element other than ".".
template <class F>
void forEachElement(std::string_view path, F&& f) {
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/' && path[i] != '\\') continue;
    std::string_view part = path.substr(start, i - start);
    if (!part.empty() && part != ".") f(part);
    start = i + 1;
  }
}

std::vector<std::string> elements(std::string_view path) {
  std::vector<std::string> out;
  forEachElement(path, [&out](std::string_view part) { out.emplace_back(part); });
  return out;
}

size_t countElements(std::string_view path) {
  size_t n = 0;
  forEachElement(path, [&n](std::string_view) { ++n; });
  return n;
}

// Windows drops trailing dots and spaces from every name it is given.
std::string windowsForm(std::string_view name) {
  std::string s = lowerText(name);
  while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.pop_back();
  return s;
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

bool sameElements(const std::vector<std::string>& path, const std::vector<std::string>& own,
                  bool inside) {
  if (inside ? path.size() < own.size() : path.size() != own.size()) return false;
  for (size_t i = 0; i < own.size(); ++i) {
    // Most elements are the very same bytes (the client folder's own path),
    // and those need none of the lowering and short-form work below.
    if (path[i] == own[i]) continue;
    if (!sameWindowsName(path[i], own[i]) && !sameWindowsName(own[i], path[i])) return false;
  }
  return true;
}

}  // namespace

bool sameWindowsName(std::string_view element, std::string_view longName) {
  const std::string a = windowsForm(element);
  const std::string b = windowsForm(longName);
  return a == b || isShortFormOf(a, b);
}

OwnFiles ownFilesOf(const Launcher& l, const std::string& clientDir) {
  OwnFiles own;
  auto executable = [&own](const std::string& path) {
    for (const char* suffix : {"", ".new", ".old"}) own.files.push_back(path + suffix);
  };
  if (!l.exePath.empty()) executable(l.exePath);
  if (!clientDir.empty()) {
    // The copy that an install places in the client folder is the launcher players start.
    for (const char* name : {"Vordhelm-Launcher.exe", "Vordhelm-Launcher"}) {
      executable(joinPath(clientDir, name));
    }
    if (!l.platform.launcherCopyName.empty()) {
      executable(joinPath(clientDir, l.platform.launcherCopyName));
    }
    own.files.push_back(joinPath(clientDir, "launcher.ini"));
  }
  if (!l.exeDir.empty()) own.files.push_back(joinPath(l.exeDir, "launcher.ini"));
  if (!l.dataDir.empty()) own.folders.push_back(l.dataDir);
  return own;
}

bool namesOwnFile(const OwnFiles& own, const std::string& path) {
  // Counting first spares splitting and comparing the names of most of a
  // client's files, which lie at other depths than the launcher's files.
  const size_t depth = countElements(path);
  std::vector<std::string> target;
  auto split = [&]() -> const std::vector<std::string>& {
    if (target.empty()) target = elements(path);
    return target;
  };
  for (const auto& f : own.files) {
    if (countElements(f) == depth && sameElements(split(), elements(f), false)) return true;
  }
  for (const auto& d : own.folders) {
    if (countElements(d) <= depth && sameElements(split(), elements(d), true)) return true;
  }
  return false;
}

}  // namespace vdh
