/*
 * Reads and saves two numeric settings in the launcher.ini of the executable's folder, and opens
 * the client folder. Saving checks both values before it touches the file, then replaces the whole
 * text in one atomic write. The settings already loaded in the launcher are not changed here.
 */
#include "launcher/bridge/settings_page.h"

#include "base/files.h"
#include "formats/launcher_ini.h"
#include "formats/launcher_ini_edit.h"
#include "launcher/session/launcher.h"

namespace vdh {

namespace {

const char* const kBadCap =
    "O limite de download precisa ser um número inteiro de KB/s (0 para sem limite).";
const char* const kBadDownloads = "Downloads simultâneos precisa ser um número de 1 a 16.";
const char* const kNotSaved = "Não foi possível salvar as configurações no launcher.ini: ";

std::string iniPath(const Launcher& l) {
  return launcherIniIn(l.paths().exeDir);
}

// Accepts digits only, so a sign, a space or empty text is refused. The 12-character limit comes
// before the loop because it keeps n below 10^12, well within int64_t. Leading zeros pass: "016"
// counts as 16 and is saved as typed.
bool wholeNumberIn(const std::string& text, int64_t least, int64_t most) {
  if (text.empty() || text.size() > 12) return false;
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  return n >= least && n <= most;
}

}  // namespace

Json settingsForPage(const Launcher& l) {
  // The file as it is now: a save made in this run shows, though it counts from the next.
  auto bytes = readWholeFile(iniPath(l));
  const Settings s = bytes.ok() ? decodeLauncherIni(bytes.value, l.settings()) : l.settings();
  return Json{{"limiteKbps", s.limiteKbps}, {"downloads", s.downloads}, {"pasta", l.clientDir()}};
}

std::string saveSettingsFromPage(const Launcher& l, const std::string& limiteKbps,
                                 const std::string& downloads) {
  if (!wholeNumberIn(limiteKbps, 0, 999'999'999)) return kBadCap;
  if (!wholeNumberIn(downloads, 1, 16)) return kBadDownloads;
  auto bytes = readWholeFile(iniPath(l));
  // A launcher.ini that does not exist yet counts as empty text, so a first save starts from
  // nothing.
  const std::string before = bytes.ok() ? bytes.value : "";
  const std::string after =
      withIniValues(before, {{"limite_kbps", limiteKbps}, {"downloads_simultaneos", downloads}});
  if (auto e = writeFileAtomic(iniPath(l), after); e.failed()) return kNotSaved + e.text;
  l.log().write("configurações salvas: limite_kbps = " + limiteKbps +
                ", downloads_simultaneos = " + downloads);
  return "";
}

std::string openGameFolder(const Launcher& l) {
  const std::string dir = l.clientDir();
  if (dir.empty() || !isDir(dir)) return "A pasta do jogo ainda não existe.";
  const std::string failure = l.platform().desktop.openUrl(dir);
  return failure.empty() ? "" : "Não foi possível abrir a pasta do jogo: " + failure;
}

}  // namespace vdh
