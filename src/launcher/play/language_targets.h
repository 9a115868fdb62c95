#pragma once
// The live files that the language packs own, so that the update run leaves
// them to the packs.

#include <set>
#include <string>
#include <vector>

#include "formats/manifest.h"

namespace vdh {

struct Launcher;

std::string alvoIdioma(const std::string& sysDir, const std::string& packRelPath);
std::set<std::string> alvosIdioma(const Launcher& l, const std::vector<RemoteFile>& files);
bool ignorarNoManifesto(const std::string& rel, const std::set<std::string>& targets);

}  // namespace vdh
