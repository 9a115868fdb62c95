#pragma once
// The launcher's data folder ("Q4Vordhelm" under the user's local
// application-data folder) and the name of every file it keeps there.

#include <string>

#include "ports/platform.h"

namespace vdh {

// The data folder for this user, or the executable's folder when the platform
// names no application-data folder.
std::string dataFolder(const Platform& p, const std::string& exeDir);

// launcher.json: the chosen language and install folder.
std::string launcherDataFile(const std::string& dataDir);
// arquivos.json: the hash cache.
std::string hashCacheFile(const std::string& dataDir);
// versao-aceita.json: the highest signed manifest version accepted.
std::string acceptedVersionFile(const std::string& dataDir);
// launcher.log: the log, rotated beside itself (launcher.log.1, .2).
std::string launcherLogFile(const std::string& dataDir);
// novidades.json: the news of the last manifest accepted, shown when the server is out of reach.
std::string savedNewsFile(const std::string& dataDir);
// cliente-verificado.json: the client folder the last finished update run verified.
std::string verifiedClientFile(const std::string& dataDir);
// The embedded browser's profile.
std::string webviewProfileFolder(const std::string& dataDir);

}  // namespace vdh
