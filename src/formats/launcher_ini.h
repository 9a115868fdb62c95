#pragma once
// launcher.ini, the settings file beside the executable: `key = value` lines,
// "#" comments, keys in any letter case, read into a value.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/client_layout.h"

namespace vdh {

struct Settings {
  std::string server;  // the community's origin, without a trailing "/"
  std::string sysDir = kDefaultSystemFolder;
  std::string iniClient;
  bool telas = true;
  std::string telasPasta = "system/vdhtelas";
  std::string telasArquivo = "SysTextures/VDHTelas.utx";
  std::string instalarEm;
  int downloads = 8;  // client files fetched at once by the update run, 1 to 16
  // All downloads together, in KiB per second; 0: no cap. The name says
  // kilobits, but players' files were written for KiB, and reading them in
  // kilobits would cut every cap eightfold without a word.
  int64_t limiteKbps = 0;
  // The values refused, each said in a sentence for the player.
  std::vector<std::string> warnings;
};

// The settings of the file at `path` over `defaults`; a missing or unreadable
// file leaves the defaults as they are.
Settings readLauncherIni(const std::string& path, Settings defaults);
// The same from the file's bytes.
Settings decodeLauncherIni(const std::string& bytes, Settings defaults);

// Whether `key` (lower case) names a folder of this computer: pasta_client or
// pasta_instalacao, which a copy of the file into a client folder leaves out.
bool isFolderSetting(std::string_view key);

// Where launcher.ini sits in `folder` (beside the executable, or in a client folder).
std::string launcherIniIn(const std::string& folder);

}  // namespace vdh
