/*
 * Builds the path of the data folder and, from it, of what is kept inside, so that each name is
 * spelled in one place.
 */
#include "launcher/session/data_folder.h"

#include "base/files.h"

namespace vdh {

// The subfolder is added in both cases: with no root and an exeDir of "/jogo", the data goes to
// "Q4Vordhelm" inside "/jogo".
std::string dataFolder(const Platform& p, const std::string& exeDir) {
  std::string root = p.dataRoot(p.env);
  if (root.empty()) root = exeDir;
  return joinPath(root, "Q4Vordhelm");
}

std::string launcherDataFile(const std::string& dataDir) {
  return joinPath(dataDir, "launcher.json");
}

std::string hashCacheFile(const std::string& dataDir) {
  return joinPath(dataDir, "arquivos.json");
}

std::string acceptedVersionFile(const std::string& dataDir) {
  return joinPath(dataDir, "versao-aceita.json");
}

std::string launcherLogFile(const std::string& dataDir) {
  return joinPath(dataDir, "launcher.log");
}

std::string savedNewsFile(const std::string& dataDir) {
  return joinPath(dataDir, "novidades.json");
}

std::string verifiedClientFile(const std::string& dataDir) {
  return joinPath(dataDir, "cliente-verificado.json");
}

std::string webviewProfileFolder(const std::string& dataDir) {
  return joinPath(dataDir, "webview");
}

}  // namespace vdh
