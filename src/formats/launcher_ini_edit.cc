/*
 * Rewrites chosen keys in the text of a settings file in one pass, copying the other lines through
 * unchanged. Each line's key is looked up among the new values; a match replaces what follows the
 * name and is remembered in a set, and the keys not met are appended afterwards.
 */
#include "formats/launcher_ini_edit.h"

#include <set>

#include "base/text.h"
#include "base/text_encoding.h"

namespace vdh {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The key a `key = value` line sets, in lower case; "" for comments and other lines.
std::string keyOf(std::string_view line) {
  const std::string trimmed = trimSpace(line);
  if (trimmed.empty() || trimmed[0] == '#') return "";
  const size_t eq = trimmed.find('=');
  if (eq == std::string::npos) return "";
  return lowerText(trimSpace(std::string_view(trimmed).substr(0, eq)));
}

// Compares exactly with a key already in lower case, so the keys in `values` must be lower case
// too. Of duplicates, the first wins.
const std::string* valueFor(const IniValues& values, const std::string& key) {
  for (const auto& [k, v] : values) {
    if (k == key) return &v;
  }
  return nullptr;
}

}  // namespace

std::string withIniValues(std::string_view bytes, const IniValues& values) {
  std::string text;
  if (auto utf8 = utf16WithBomToUtf8(bytes)) {
    text = std::string(kUtf8Bom) + *utf8;
  } else {
    text = std::string(bytes);
  }
  // One CRLF anywhere makes the appended lines end in CRLF; existing lines keep their own endings.
  const bool crlf = text.find("\r\n") != std::string::npos;
  std::string out;
  std::set<std::string> seen;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    const bool lastLine = end == std::string::npos;
    if (lastLine) end = text.size();
    std::string_view line(text.data() + at, end - at);
    const bool cr = !line.empty() && line.back() == '\r';
    if (cr) line.remove_suffix(1);
    // The byte-order mark belongs to the file, not to the first key.
    const size_t bom = at == 0 && line.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0;
    const std::string key = keyOf(line.substr(bom));
    if (const std::string* value = key.empty() ? nullptr : valueFor(values, key)) {
      seen.insert(key);
      // Cut from the raw line, so mark, indentation and spelling survive: "  Telas=1" set to 0
      // becomes "  Telas = 0".
      out += line.substr(0, line.find('='));
      while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
      out += " = " + *value;
    } else {
      out += line;
    }
    if (cr) out += '\r';
    if (!lastLine) out += '\n';
    at = end + 1;
  }
  for (const auto& [key, value] : values) {
    if (seen.contains(key)) continue;
    // A last line without an ending needs one first, or the new key would join it.
    if (!out.empty() && out.back() != '\n') out += crlf ? "\r\n" : "\n";
    out += key + " = " + value + (crlf ? "\r\n" : "\n");
  }
  return out;
}

}  // namespace vdh
