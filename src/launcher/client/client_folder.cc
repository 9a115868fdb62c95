#include "launcher/client/client_folder.h"

#include "base/files.h"
#include "base/path_rules.h"
#include "base/text.h"
#include "formats/client_layout.h"
#include "formats/resume_record.h"
#include "launcher/client/install_folder_rules.h"
#include "launcher/session/launcher.h"

namespace vdh {

namespace {

std::string systemFile(const std::string& folder, const std::string& sysDir, const char* name) {
  return joinPath(folder, replaceAll(sysDir, "/", "\\") + "\\" + name);
}

std::string driveRuleFolder(const Launcher& l) {
  std::string volume = windowsVolume(l.exeDir);
  bool share = volume.size() >= 2 && (volume[0] == '\\' || volume[0] == '/') &&
               (volume[1] == '\\' || volume[1] == '/');
  if (volume.empty() || share) {
    volume = l.platform.env.value("SystemDrive");
    if (volume.empty()) volume = "C:";
  }
  return volume + "\\" + kInstallFolderName;
}

std::string homeRuleFolder(const Launcher& l) {
  std::string home = l.platform.env.value("HOME");
  if (!home.empty()) return joinPath(home, kInstallFolderName);
  return joinPath(parentDir(l.exeDir), kInstallFolderName);
}

}  // namespace

// An install writes the package's resume record before the first byte and
// removes it after its last step, so a folder that holds one is an install
// that a crash or a power cut interrupted.
bool installUnfinished(const std::string& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(toPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    if (isResumeRecordName(fromPath(it->path().filename()))) return true;
  }
  return false;
}

bool temClient(const Launcher& l, const std::string& folder) {
  if (folder.empty() || installUnfinished(folder)) return false;
  auto exe = statFile(systemFile(folder, l.settings.sysDir, kClientExecutable));
  if (!exe.ok() || exe.value.isDir) return false;
  return exists(systemFile(folder, l.settings.sysDir, kClientSettingsFile));
}

bool clientOk(const Launcher& l) {
  return temClient(l, l.clientDir());
}

void resolveClient(Launcher& l) {
  if (!l.settings.iniClient.empty()) {
    l.setClientDir(l.settings.iniClient);
  } else if (temClient(l, l.exeDir)) {
    l.setClientDir(l.exeDir);
  } else if (std::string saved = l.dados.get().PastaClient; temClient(l, saved)) {
    l.setClientDir(saved);
  } else {
    l.setClientDir("");
  }
}

bool temClientAntigo(const Launcher& l) {
  // The older layout always used "system", whatever launcher.ini names now.
  return exists(systemFile(l.exeDir, kDefaultSystemFolder, kClientExecutable)) &&
         !temClient(l, l.exeDir) && !installUnfinished(l.exeDir);
}

std::string pastaSugerida(const Launcher& l) {
  std::string saved = l.dados.get().PastaClient;
  if (!saved.empty() && !temClient(l, saved)) return saved;
  if (!l.settings.instalarEm.empty()) return l.settings.instalarEm;
  if (l.platform.pathStyle == PathStyle::Windows) return driveRuleFolder(l);
  return homeRuleFolder(l);
}

}  // namespace vdh
