#pragma once
// The live files that the language packs own, so that the update run leaves
// them to the packs.

#include <set>
#include <string>
#include <vector>

#include "formats/launcher_ini.h"
#include "formats/manifest.h"

namespace vdh {

std::string alvoIdioma(const std::string& sysDir, const std::string& packRelPath);
// The targets the manifest's packs name and those of the packs in `clientDir`.
std::set<std::string> alvosIdioma(const Settings& s, const std::string& clientDir,
                                  const std::vector<RemoteFile>& files);
bool ignorarNoManifesto(const std::string& rel, const std::set<std::string>& targets);

}  // namespace vdh
