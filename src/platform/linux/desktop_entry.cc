/*
 * Finds the user's Desktop folder and escapes text for desktop entry files. The lookup goes from
 * the environment to user-dirs.dirs and then to a default under the home folder, with an empty
 * string meaning "not found" between the helpers. The two escaping functions keep no state and are
 * layered: an Exec argument is quoted first, then the whole value is escaped.
 */
#include "platform/linux/desktop_entry.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace vdh {

namespace {

std::string envValue(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string homeFolder() {
  std::string home = envValue("HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "";
}

// user-dirs.dirs holds shell assignments such as XDG_DESKTOP_DIR="$HOME/Área de trabalho";
// only "$HOME/..." and absolute paths are valid there.
std::string fromUserDirs(const std::string& home) {
  std::string config = envValue("XDG_CONFIG_HOME");
  // A relative path is ignored just like an unset one.
  if (config.empty() || config[0] != '/') config = home + "/.config";
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_DESKTOP_DIR=\"";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) != 0) continue;
    size_t end = line.find('"', key.size());
    if (end == std::string::npos) return "";
    std::string value;
    for (size_t i = key.size(); i < end; ++i) {
      if (line[i] == '\\' && i + 1 < end) ++i;
      value += line[i];
    }
    // Cuts the five characters of $HOME: with home /home/u, "$HOME/Docs" gives /home/u/Docs.
    if (value.rfind("$HOME", 0) == 0) return home + value.substr(5);
    return !value.empty() && value[0] == '/' ? value : "";
  }
  // No file or no such key: desktopFolder then falls back to Desktop under home.
  return "";
}

}  // namespace

std::string desktopFolder() {
  std::string dir = envValue("XDG_DESKTOP_DIR");
  if (!dir.empty()) return dir;
  std::string home = homeFolder();
  if (home.empty()) return "";
  dir = fromUserDirs(home);
  return dir.empty() ? home + "/Desktop" : dir;
}

std::string quoteExecArg(const std::string& arg) {
  std::string out = "\"";
  for (char c : arg) {
    // a$b comes out as "a\$b", and escapeEntryValue then doubles that backslash.
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';  // a literal percent is doubled: %x is a field code
    out += c;
  }
  return out + "\"";
}

std::string escapeEntryValue(const std::string& value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace vdh
