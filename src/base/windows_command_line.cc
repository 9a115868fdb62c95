#include "base/windows_command_line.h"

#include "base/path_rules.h"
#include "base/text.h"

namespace vdh {

std::string quoteWindowsArg(std::string_view arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    return std::string(arg);
  }
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quote: there they must be doubled, and
    // the quote itself escaped.
    const size_t copies = c == '"' ? backslashes * 2 + 1 : backslashes;
    out.append(copies, '\\');
    backslashes = 0;
    out += c;
  }
  // The closing quote follows, so trailing backslashes are doubled too.
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

std::string windowsCommandLine(std::string_view program, const std::vector<std::string>& args) {
  std::string line = quoteWindowsArg(program);
  for (const auto& a : args) {
    line += ' ';
    line += quoteWindowsArg(a);
  }
  return line;
}

namespace {

// The name of an entry; the first character belongs to the name even when it
// is "=", as in the drive-folder entries "=C:=C:\dir".
std::string_view entryName(std::string_view entry) {
  const auto eq = entry.find('=', 1);
  return eq == std::string_view::npos ? entry : entry.substr(0, eq);
}

}  // namespace

std::vector<std::string> mergeEnvironment(
    const std::vector<std::string>& inherited,
    const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> out;
  for (const auto& entry : inherited) {
    bool replaced = false;
    for (const auto& [name, value] : extra) {
      if (equalFold(entryName(entry), name)) replaced = true;
    }
    if (!replaced) out.push_back(entry);
  }
  for (size_t i = 0; i < extra.size(); ++i) {
    // A later extra entry of the same name wins over an earlier one.
    bool overridden = false;
    for (size_t j = i + 1; j < extra.size(); ++j) {
      if (equalFold(extra[j].first, extra[i].first)) overridden = true;
    }
    if (!overridden) out.push_back(extra[i].first + "=" + extra[i].second);
  }
  return out;
}

}  // namespace vdh
