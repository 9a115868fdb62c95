#pragma once
// The files of a client folder, as the launcher will see them, and the checks
// that a release must pass before anything is written.

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"

namespace vdh::publish {

struct ClientFile {
  std::string rel;       // "/"-separated, relative to the client folder
  std::string manifest;  // the same with backslash separators, as the launcher keys it
  std::string source;    // full path on disk
  int64_t size = 0;
  int64_t mtimeNs = 0;
};

// Every regular file below `clientDir`, sorted by `rel`. Refuses a folder that
// holds no client (`sysDir`/q4.exe and `sysDir`/vdh_client.ini), names the
// launcher could not take over unchanged, and links that lead out of the
// folder, whose targets would otherwise be served to every player.
Result<std::vector<ClientFile>> scanClient(const std::string& clientDir, const std::string& sysDir);

// Refuses an output folder inside the client folder, or the other way round.
Error checkSeparate(const std::string& clientDir, const std::string& outDir);

// Refuses a private key inside the output folder, where the web server would
// serve it, or inside the client folder, whose every file is published.
Error checkKeyOutside(const std::string& keyFile, const std::string& clientDir,
                      const std::string& outDir);

}  // namespace vdh::publish
