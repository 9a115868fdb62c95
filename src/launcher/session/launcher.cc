#include "launcher/session/launcher.h"

#include "launcher/session/data_folder.h"
#include "launcher/session/settings_warnings.h"

namespace vdh {

std::string Launcher::clientDir() const {
  std::lock_guard lock(clientDirMu_);
  return clientDir_;
}

void Launcher::setClientDir(std::string dir) {
  std::lock_guard lock(clientDirMu_);
  clientDir_ = std::move(dir);
}

void Launcher::saveCache() {
  if (!dataDir.empty()) cache.save(hashCacheFile(dataDir));
}

void readIni(Launcher& l, const std::string& path) {
  l.settings = readLauncherIni(path, l.settings);
  reportSettingsWarnings(l.settings.warnings);
}

}  // namespace vdh
