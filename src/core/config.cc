#include "core/config.h"

#include <fstream>
#include <functional>
#include <vector>

#include "core/fs_util.h"
#include "core/launcher.h"
#include "core/paths.h"

namespace vdh {

namespace {

// A line, CR included, must stay below this many bytes; reading stops at the first that does not.
constexpr size_t kMaxLineBytes = 65536;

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

bool telasValue(const std::string& value) {
  std::string v = lowerText(value);
  return !(v == "nao" || v == "não" || v == "false" || value == "0");
}

void applySetting(Launcher& l, const std::string& key, const std::string& value) {
  if (key == "servidor") {
    std::string origin = value;
    while (!origin.empty() && origin.back() == '/') origin.pop_back();
    // A value of slashes only would leave no origin at all; keep the built-in one.
    if (!origin.empty()) l.server = origin;
  } else if (key == "pasta_client") {
    if (!value.empty()) l.iniClient = value;
  } else if (key == "pasta_instalacao") {
    if (!value.empty()) l.instalarEm = value;
  } else if (key == "pasta_sistema") {
    if (auto rel = clientRelativeSetting(value)) l.sysDir = *rel;
  } else if (key == "telas") {
    l.telas = telasValue(value);
  } else if (key == "telas_pasta") {
    if (auto rel = clientRelativeSetting(value)) l.telasPasta = *rel;
  } else if (key == "telas_arquivo") {
    if (auto rel = clientRelativeSetting(value)) l.telasArquivo = *rel;
  }
}

// The key of a line as the copy's filter sees it: the whole line when it has no "=".
std::string lineKey(const std::string& line) {
  return lowerText(trimSpace(line.substr(0, line.find('='))));
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return lines;
}

std::string iniForCopy(const Launcher& l) {
  std::vector<std::string> lines;
  auto running = readWholeFile(joinPath(l.exeDir, "launcher.ini"));
  if (!running.ok()) {
    lines = {"# Q4 Vordhelm - configuracao do launcher", "servidor = " + l.server};
  } else {
    for (auto& line : splitLines(replaceAll(running.value, "\r\n", "\n"))) {
      std::string key = lineKey(line);
      if (key != "pasta_client" && key != "pasta_instalacao") lines.push_back(line);
    }
  }
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += "\r\n";
    out += lines[i];
  }
  while (!out.empty() && (out.back() == '\r' || out.back() == '\n')) out.pop_back();
  return out + "\r\n";
}

void setMode(const std::string& path, fs::perms mode) {
  std::error_code ec;
  fs::permissions(toPath(path), mode, fs::perm_options::replace, ec);
}

void copyRunningExecutable(const Launcher& l, const std::string& targetDir) {
  const std::string& exe = l.exePath.empty() ? l.platform.exePath : l.exePath;
  if (exe.empty()) return;
  auto bytes = readWholeFile(exe);
  if (!bytes.ok()) return;
  std::string target = joinPath(targetDir, l.platform.launcherCopyName);
  std::string tmp = target + ".tmp";
  if (writeFileDirect(tmp, bytes.value)) return;
  setMode(tmp, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                   fs::perms::others_read | fs::perms::others_exec);
  // Renamed over the old copy: removing it first could leave no launcher at all
  // when the rename then fails.
  publishFile(tmp, target);
}

bool sameFolder(const Launcher& l, const std::string& a, const std::string& b) {
  if (l.platform.pathStyle == PathStyle::Windows) {
    return equalFold(cleanWindowsPath(a), cleanWindowsPath(b));
  }
  return equalFold(cleanPosixPath(a), cleanPosixPath(b));
}

}  // namespace

void readIni(Launcher& l, const std::string& path) {
  std::ifstream in(toPath(path), std::ios::binary);
  if (!in) return;
  forEachLine(in, [&l](const std::string& raw) {
    std::string line = trimSpace(raw);
    if (line.empty() || line[0] == '#') return;
    size_t eq = line.find('=');
    if (eq == std::string::npos) return;
    applySetting(l, lowerText(trimSpace(line.substr(0, eq))), trimSpace(line.substr(eq + 1)));
  });
}

void copiarLauncherPara(Launcher& l, const std::string& targetDir) {
  if (sameFolder(l, targetDir, l.exeDir)) return;
  copyRunningExecutable(l, targetDir);
  std::string ini = joinPath(targetDir, "launcher.ini");
  if (writeFileDirect(ini, iniForCopy(l))) return;
  setMode(ini, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                   fs::perms::others_read);
}

}  // namespace vdh
