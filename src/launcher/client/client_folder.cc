/*
 * Decides from the disk whether a folder holds a complete client, and chooses the folder to use or
 * to suggest. temClient is the central test, and the functions that choose or classify folders
 * build on it. Nothing is cached, so an answer can change as an install proceeds.
 */
#include "launcher/client/client_folder.h"

#include "base/files.h"
#include "base/path_rules.h"
#include "base/text.h"
#include "formats/client_layout.h"
#include "formats/resume_record.h"
#include "launcher/client/install_folder_rules.h"

namespace vdh {

namespace {

// With a sysDir of "bin/sys" the part joined to the folder is "bin\sys\" followed by the name.
std::string systemFile(const std::string& folder, const std::string& sysDir, const char* name) {
  return joinPath(folder, replaceAll(sysDir, "/", "\\") + "\\" + name);
}

// A launcher in D:\Jogos gets a folder at the root of D:. A network share or a path without a
// volume falls back to SystemDrive, then to C:.
std::string driveRuleFolder(const Platform& p, const std::string& exeDir) {
  std::string volume = windowsVolume(exeDir);
  bool share = volume.size() >= 2 && (volume[0] == '\\' || volume[0] == '/') &&
               (volume[1] == '\\' || volume[1] == '/');
  if (volume.empty() || share) {
    volume = p.env.value("SystemDrive");
    if (volume.empty()) volume = "C:";
  }
  return volume + "\\" + kInstallFolderName;
}

std::string homeRuleFolder(const Platform& p, const std::string& exeDir) {
  std::string home = p.env.value("HOME");
  if (!home.empty()) return joinPath(home, kInstallFolderName);
  return joinPath(parentDir(exeDir), kInstallFolderName);
}

}  // namespace

// An install writes the package's resume record before the first byte and
// removes it after its last step, so a folder that holds one is an install
// that a crash or a power cut interrupted.
bool installUnfinished(const std::string& folder) {
  // With the error_code overloads a missing folder does not throw: the loop ends and the answer is
  // false.
  std::error_code ec;
  for (fs::directory_iterator it(toPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    if (isResumeRecordName(fromPath(it->path().filename()))) return true;
  }
  return false;
}

bool temClient(const Settings& s, const std::string& folder) {
  if (folder.empty() || installUnfinished(folder)) return false;
  auto exe = statFile(systemFile(folder, s.sysDir, kClientExecutable));
  if (!exe.ok() || exe.value.isDir) return false;
  return exists(systemFile(folder, s.sysDir, kClientSettingsFile));
}

// The folder from launcher.ini wins without a check, so the result may hold no client. The other
// two candidates must pass temClient.
std::string resolvedClient(const Settings& s, const std::string& exeDir, const Dados& dados) {
  if (!s.iniClient.empty()) return s.iniClient;
  if (temClient(s, exeDir)) return exeDir;
  if (std::string saved = dados.get().PastaClient; temClient(s, saved)) return saved;
  return "";
}

bool temClientAntigo(const Settings& s, const std::string& exeDir) {
  // The older layout always used "system", whatever launcher.ini names now.
  return exists(systemFile(exeDir, kDefaultSystemFolder, kClientExecutable)) &&
         !temClient(s, exeDir) && !installUnfinished(exeDir);
}

std::string pastaSugerida(const Settings& s, const Platform& p, const std::string& exeDir,
                          const Dados& dados) {
  // A saved folder without a complete client comes first, so that an interrupted install continues
  // where it stopped. One that already holds a complete client is passed over.
  std::string saved = dados.get().PastaClient;
  if (!saved.empty() && !temClient(s, saved)) return saved;
  if (!s.instalarEm.empty()) return s.instalarEm;
  if (p.pathStyle == PathStyle::Windows) return driveRuleFolder(p, exeDir);
  return homeRuleFolder(p, exeDir);
}

}  // namespace vdh
