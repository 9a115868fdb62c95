#include "base/path_rules.h"

#include "base/text.h"

#include <vector>

namespace vdh {

namespace {

std::vector<std::string_view> splitOn(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == sep) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Resolves "." and ".." among the elements of a relative path; ".." that has
// nothing before it stays unless the path is rooted, where it is dropped.
std::string cleanElements(std::string_view rest, char sep, bool rooted) {
  std::vector<std::string_view> out;
  for (auto part : splitOn(rest, sep)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!out.empty() && out.back() != "..") {
        out.pop_back();
      } else if (!rooted) {
        out.push_back(part);
      }
      continue;
    }
    out.push_back(part);
  }
  std::string joined;
  for (size_t i = 0; i < out.size(); ++i) {
    if (i) joined += sep;
    joined += out[i];
  }
  return joined;
}

bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isSlash(char c) {
  return c == '/' || c == '\\';
}

// The port numbers Windows gives a device: 1 to 9, and the superscripts
// ¹ ² ³, which it reads as digits of COM and LPT names too.
bool isPortNumber(std::string_view digit) {
  if (digit.size() == 1) return digit[0] >= '1' && digit[0] <= '9';
  return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

// Windows opens a device for these names whatever extension follows, and
// ignores spaces before that extension ("CON .txt" is the console too).
bool isDeviceName(std::string_view element) {
  std::string_view stem = element.substr(0, element.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  for (const char* name : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (equalFold(stem, name)) return true;
  }
  if (stem.size() < 4 || !isPortNumber(stem.substr(3))) return false;
  return equalFold(stem.substr(0, 3), "COM") || equalFold(stem.substr(0, 3), "LPT");
}

// Characters no Windows name holds. A control character is worse than
// refused: the system reads a name only up to a NUL, so "launcher.ini\0"
// would open launcher.ini past every check made on the longer name.
bool hasForbiddenCharacter(std::string_view path) {
  for (unsigned char c : path) {
    if (c < 0x20 || c == 0x7F) return true;
    if (std::string_view("<>:\"|?*").find(static_cast<char>(c)) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

bool windowsCanHold(std::string_view element) {
  if (element.back() == '.' || element.back() == ' ') return false;
  return !isDeviceName(element);
}

}  // namespace

std::optional<std::string> safeRel(std::string_view path) {
  std::string p = replaceAll(std::string(path), "\\", "/");
  if (p.empty() || p[0] == '/') return std::nullopt;
  if (hasForbiddenCharacter(p)) return std::nullopt;
  std::string cleaned = cleanElements(p, '/', false);
  if (cleaned.empty()) cleaned = ".";
  if (cleaned == "." || cleaned.rfind("..", 0) == 0) return std::nullopt;
  for (auto element : splitOn(cleaned, '/')) {
    if (!windowsCanHold(element)) return std::nullopt;
  }
  return replaceAll(cleaned, "/", "\\");
}

std::optional<std::string> safeFileName(std::string_view path) {
  size_t end = path.size();
  while (end > 0 && isSlash(path[end - 1])) --end;
  size_t start = end;
  while (start > 0 && !isSlash(path[start - 1])) --start;
  auto name = safeRel(path.substr(start, end - start));
  if (!name || name->find('\\') != std::string::npos) return std::nullopt;
  return name;
}

std::string escapePath(std::string_view path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size() * 3 / 2);
  for (unsigned char c : path) {
    if (c == '\\' || c == '/') {
      out += '/';
    } else if (isAsciiLetter(static_cast<char>(c)) || (c >= '0' && c <= '9') || c == '-' ||
               c == '_' || c == '.' || c == '~' || c == '$' || c == '&' || c == '+' || c == ':' ||
               c == '=' || c == '@') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string windowsVolume(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':' && isAsciiLetter(path[0])) {
    return std::string(path.substr(0, 2));
  }
  // \\server\share: two separators, a server name, a separator, a share name.
  if (path.size() >= 5 && isSlash(path[0]) && isSlash(path[1]) && !isSlash(path[2]) &&
      path[2] != '.') {
    size_t n = 3;
    while (n < path.size() && !isSlash(path[n])) ++n;
    if (n < path.size() - 1) {
      size_t m = n + 1;
      if (isSlash(path[m])) return "";
      while (m < path.size() && !isSlash(path[m])) ++m;
      return std::string(path.substr(0, m));
    }
  }
  return "";
}

bool isAbsoluteWindowsPath(std::string_view path) {
  std::string vol = windowsVolume(path);
  if (vol.empty()) return false;
  if (vol.size() > 2) return true;  // UNC
  return path.size() > 2 && isSlash(path[2]);
}

std::string cleanWindowsPath(std::string_view path) {
  std::string vol = windowsVolume(path);
  std::string rest = replaceAll(std::string(path.substr(vol.size())), "/", "\\");
  vol = replaceAll(vol, "/", "\\");
  bool rooted = !rest.empty() && rest[0] == '\\';
  std::string body = cleanElements(rest, '\\', rooted);
  if (rooted) return vol + "\\" + body;
  if (body.empty()) return vol + ".";
  return vol + body;
}

std::string cleanPosixPath(std::string_view path) {
  bool rooted = !path.empty() && path[0] == '/';
  std::string body = cleanElements(path, '/', rooted);
  if (rooted) return "/" + body;
  return body.empty() ? "." : body;
}

}  // namespace vdh
