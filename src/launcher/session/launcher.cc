/*
 * Sets up the launcher record from the platform and holds the helpers that save the hash cache and
 * read the settings.
 */
#include "launcher/session/launcher.h"

#include "launcher/session/data_folder.h"
#include "launcher/session/settings_warnings.h"

namespace vdh {

Launcher::Launcher(Platform& p) : platform_(p), log_(p.clock), cache_(p.createSha256) {}

// Also runs on the flush thread, through flushes_, and looks up the data folder at each call.
void Launcher::saveCache() {
  vdh::saveCache(cache_, setup_.paths.dataDir);
}

void saveCache(HashCache& cache, const std::string& dataDir) {
  if (!dataDir.empty()) cache.save(hashCacheFile(dataDir));
}

Settings readIni(const std::string& path, const Settings& base, LauncherLog* log) {
  Settings s = readLauncherIni(path, base);
  reportSettingsWarnings(s.warnings, log);
  return s;
}

}  // namespace vdh
