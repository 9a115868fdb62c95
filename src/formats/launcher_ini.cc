#include "formats/launcher_ini.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

#include "base/files.h"
#include "base/path_rules.h"
#include "base/text.h"
#include "base/text_encoding.h"

namespace vdh {

namespace {

// A line, CR included, must stay below this many bytes; reading stops at the first that does not.
constexpr size_t kMaxLineBytes = 65536;

// A launcher.ini saved as UTF-16 ("Unicode" in Notepad) is far below this.
constexpr size_t kMaxUtf16Bytes = 1 << 20;

constexpr std::string_view kClientFolderKey = "pasta_client";
constexpr std::string_view kInstallFolderKey = "pasta_instalacao";

// The stream the lines come from: `in` past a UTF-8 byte-order mark, or, for a
// file saved as UTF-16 with its mark, `converted` holding it as UTF-8.
std::istream& utf8Lines(std::istream& in, std::istringstream& converted) {
  char head[3] = {};
  in.read(head, sizeof head);
  const std::string_view start(head, static_cast<size_t>(in.gcount()));
  if (hasUtf8Bom(start)) return in;
  if (utf16WithBomToUtf8(start.substr(0, 2))) {
    // Read up to the limit as the bytes come: a buffer of the limit's size,
    // zero-filled for every file, would cost more than the file itself.
    std::string bytes(start);
    char block[16384];
    while (bytes.size() < kMaxUtf16Bytes) {
      in.read(block,
              static_cast<std::streamsize>(std::min(sizeof block, kMaxUtf16Bytes - bytes.size())));
      if (in.gcount() <= 0) break;
      bytes.append(block, static_cast<size_t>(in.gcount()));
    }
    converted.str(*utf16WithBomToUtf8(bytes));
    return converted;
  }
  in.clear();
  in.seekg(0);
  return in;
}

// Hands each line to `onLine` until the end of the file or the first over-long line.
// Read byte by byte so that a file with one huge line is never held in memory.
void forEachLine(std::istream& in, const std::function<void(const std::string&)>& onLine) {
  std::string line;
  char c;
  while (in.get(c)) {
    if (c == '\n') {
      onLine(line);
      line.clear();
      continue;
    }
    line += c;
    if (line.size() >= kMaxLineBytes) return;
  }
  if (!line.empty()) onLine(line);
}

std::optional<std::string> clientRelativeSetting(const std::string& value) {
  auto rel = safeRel(value);
  if (!rel) return std::nullopt;
  return replaceAll(*rel, "\\", "/");
}

// A whole decimal number, or nothing for any other text (signs, spaces, units).
std::optional<int64_t> wholeNumber(const std::string& value) {
  if (value.empty() || value.size() > 12) return std::nullopt;
  int64_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::string refusedCap(const std::string& value) {
  return "launcher.ini: o valor \"" + value +
         "\" de limite_kbps foi ignorado; use um número inteiro de KiB por segundo (0 para "
         "sem limite).";
}

bool telasValue(const std::string& value) {
  std::string v = lowerText(value);
  return !(v == "nao" || v == "não" || v == "false" || value == "0");
}

void applySetting(Settings& s, const std::string& key, const std::string& value) {
  if (key == "servidor") {
    std::string origin = value;
    while (!origin.empty() && origin.back() == '/') origin.pop_back();
    // A value of slashes only would leave no origin at all; keep the built-in one.
    if (!origin.empty()) s.server = origin;
  } else if (key == kClientFolderKey) {
    if (!value.empty()) s.iniClient = value;
  } else if (key == kInstallFolderKey) {
    if (!value.empty()) s.instalarEm = value;
  } else if (key == "pasta_sistema") {
    if (auto rel = clientRelativeSetting(value)) s.sysDir = *rel;
  } else if (key == "telas") {
    s.telas = telasValue(value);
  } else if (key == "telas_pasta") {
    if (auto rel = clientRelativeSetting(value)) s.telasPasta = *rel;
  } else if (key == "telas_arquivo") {
    if (auto rel = clientRelativeSetting(value)) s.telasArquivo = *rel;
  } else if (key == "downloads_simultaneos") {
    // Out of range is taken as the nearest allowed count, not as a typo to ignore.
    if (auto n = wholeNumber(value)) s.downloads = static_cast<int>(std::clamp<int64_t>(*n, 1, 16));
  } else if (key == "limite_kbps") {
    // A cap that is not read would let downloads run uncapped unnoticed.
    if (auto n = wholeNumber(value)) {
      s.limiteKbps = *n;
    } else if (!value.empty()) {
      s.warnings.push_back(refusedCap(value));
    }
  }
}

Settings readSettings(std::istream& in, Settings defaults) {
  defaults.warnings.clear();  // they tell of this file only
  std::istringstream converted;
  forEachLine(utf8Lines(in, converted), [&defaults](const std::string& raw) {
    std::string line = trimSpace(raw);
    if (line.empty() || line[0] == '#') return;
    size_t eq = line.find('=');
    if (eq == std::string::npos) return;
    applySetting(defaults, lowerText(trimSpace(line.substr(0, eq))),
                 trimSpace(line.substr(eq + 1)));
  });
  return defaults;
}

}  // namespace

Settings readLauncherIni(const std::string& path, Settings defaults) {
  std::ifstream in(toPath(path), std::ios::binary);
  if (!in) return defaults;
  return readSettings(in, std::move(defaults));
}

Settings decodeLauncherIni(const std::string& bytes, Settings defaults) {
  std::istringstream in(bytes);
  return readSettings(in, std::move(defaults));
}

bool isFolderSetting(std::string_view key) {
  return key == kClientFolderKey || key == kInstallFolderKey;
}

std::string launcherIniIn(const std::string& folder) {
  return joinPath(folder, "launcher.ini");
}

}  // namespace vdh
