#include "launcher/install/launcher_copy.h"

#include <vector>

#include "base/file_copy.h"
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
      if (!isFolderSetting(lineKey(line))) lines.push_back(line);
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

// In blocks: the executable is tens of MB, which need not sit in memory at once.
Error copyRunningExecutable(const Launcher& l, const std::string& targetDir) {
  const std::string& exe = l.exePath.empty() ? l.platform.exePath : l.exePath;
  if (exe.empty() || l.platform.launcherCopyName.empty()) return {};
  std::string target = joinPath(targetDir, l.platform.launcherCopyName);
  std::string tmp = tempFileOf(target);
  if (Error e = copyFileBlocks(exe, tmp); e.failed()) return e;
  setFileMode(tmp, FileMode::Executable);
  // Renamed over the old copy: removing it first could leave no launcher at all
  // when the rename then fails.
  if (Error e = publishFile(tmp, target); e.failed()) {
    removeFile(tmp);
    return e;
  }
  return {};
}

Error writeIni(const Launcher& l, const std::string& targetDir) {
  std::string ini = launcherIniIn(targetDir);
  if (Error e = writeFileAtomic(ini, iniForCopy(l)); e.failed()) return e;
  setFileMode(ini, FileMode::Readable);
  return {};
}

bool sameFolder(const Launcher& l, const std::string& a, const std::string& b) {
  if (l.platform.pathStyle == PathStyle::Windows) {
    return equalFold(cleanWindowsPath(a), cleanWindowsPath(b));
  }
  return equalFold(cleanPosixPath(a), cleanPosixPath(b));
}

}  // namespace

Error copiarLauncherPara(Launcher& l, const std::string& targetDir) {
  if (sameFolder(l, targetDir, l.exeDir)) return {};
  if (copyRunningExecutable(l, targetDir).ok() && writeIni(l, targetDir).ok()) return {};
  return Error::plain("Não foi possível copiar o launcher para " + targetDir +
                      ". Verifique o espaço livre e clique em Instalar client para concluir a "
                      "instalação.");
}

}  // namespace vdh
