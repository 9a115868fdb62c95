/*
 * Puts the running executable and then its settings into the target folder, unless the launcher
 * already runs from there. The settings text is rebuilt line by line from the running ini, or from
 * the server in use when that ini can't be read. Whichever step fails, the caller gets one
 * sentence for the user and the step's own error is dropped.
 */
#include "launcher/install/launcher_copy.h"

#include <vector>

#include "base/file_copy.h"
#include "base/files.h"
#include "base/path_rules.h"
#include "base/text.h"
#include "formats/launcher_ini.h"

namespace vdh {

namespace {

// The key of a line as the copy's filter sees it: the whole line when it has no "=".
std::string lineKey(const std::string& line) {
  return lowerText(trimSpace(line.substr(0, line.find('='))));
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Goes one past the end so that the last piece is kept: "a\nb" gives "a" and "b", and "a\n"
  // gives "a" and an empty line.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return lines;
}

std::string iniForCopy(const std::string& exeDir, const Settings& s) {
  std::vector<std::string> lines;
  auto running = readWholeFile(launcherIniIn(exeDir));
  if (!running.ok()) {
    lines = {"# Q4 Vordhelm - configuracao do launcher", "servidor = " + s.server};
  } else {
    // Line ends are reduced to "\n" first, so no "\r" stays on a line when they are joined again
    // with "\r\n".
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
  // Exactly one line end closes the file, however many the source had: "a\r\n\r\n" becomes
  // "a\r\n".
  return out + "\r\n";
}

// In blocks: the executable is tens of MB, which need not sit in memory at once.
Error copyRunningExecutable(const Platform& p, const LauncherPaths& paths,
                            const std::string& targetDir) {
  const std::string& exe = paths.exePath.empty() ? p.exePath : paths.exePath;
  // With no source path or no name for the copy there is nothing to copy; this counts as success,
  // so the ini is still written.
  if (exe.empty() || p.launcherCopyName.empty()) return {};
  std::string target = joinPath(targetDir, p.launcherCopyName);
  std::string tmp = tempFileOf(target);
  if (Error e = copyFileBlocks(exe, tmp); e.failed()) return e;
  // Set before the rename, so the copy never stands under its final name without the mode.
  setFileMode(tmp, FileMode::Executable);
  // Renamed over the old copy: removing it first could leave no launcher at all
  // when the rename then fails.
  if (Error e = publishFile(tmp, target); e.failed()) {
    removeFile(tmp);
    return e;
  }
  return {};
}

Error writeIni(const std::string& exeDir, const Settings& s, const std::string& targetDir) {
  std::string ini = launcherIniIn(targetDir);
  if (Error e = writeFileAtomic(ini, iniForCopy(exeDir, s)); e.failed()) return e;
  setFileMode(ini, FileMode::Readable);
  return {};
}

bool sameFolder(PathStyle style, const std::string& a, const std::string& b) {
  if (style == PathStyle::Windows) {
    return equalFold(cleanWindowsPath(a), cleanWindowsPath(b));
  }
  return equalFold(cleanPosixPath(a), cleanPosixPath(b));
}

}  // namespace

Error copiarLauncherPara(const Platform& p, const LauncherPaths& paths, const Settings& s,
                         const std::string& targetDir) {
  // Going on here would replace the launcher's own executable and strip the folder settings from
  // the ini it runs with.
  if (sameFolder(p.pathStyle, targetDir, paths.exeDir)) return {};
  // The ini is written only once the executable is in place.
  if (copyRunningExecutable(p, paths, targetDir).ok() && writeIni(paths.exeDir, s, targetDir).ok())
    return {};
  return Error::plain("Não foi possível copiar o launcher para " + targetDir +
                      ". Verifique o espaço livre e clique em Instalar client para concluir a "
                      "instalação.");
}

}  // namespace vdh
