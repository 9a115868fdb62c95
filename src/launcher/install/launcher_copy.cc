#include "launcher/install/launcher_copy.h"

#include <vector>

#include "base/files.h"
#include "base/path_rules.h"
#include "base/text.h"
#include "formats/launcher_ini.h"
#include "launcher/session/data_folder.h"
#include "launcher/session/launcher.h"

namespace vdh {

namespace {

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
  auto running = readWholeFile(launcherIniIn(l.exeDir));
  if (!running.ok()) {
    lines = {"# Q4 Vordhelm - configuracao do launcher", "servidor = " + l.settings.server};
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

void copyRunningExecutable(const Launcher& l, const std::string& targetDir) {
  const std::string& exe = l.exePath.empty() ? l.platform.exePath : l.exePath;
  if (exe.empty()) return;
  auto bytes = readWholeFile(exe);
  if (!bytes.ok()) return;
  std::string target = joinPath(targetDir, l.platform.launcherCopyName);
  std::string tmp = target + ".tmp";
  if (writeFileDirect(tmp, bytes.value).failed()) return;
  setFileMode(tmp, FileMode::Executable);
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

void copiarLauncherPara(Launcher& l, const std::string& targetDir) {
  if (sameFolder(l, targetDir, l.exeDir)) return;
  copyRunningExecutable(l, targetDir);
  std::string ini = launcherIniIn(targetDir);
  if (writeFileDirect(ini, iniForCopy(l)).failed()) return;
  setFileMode(ini, FileMode::Readable);
}

}  // namespace vdh
