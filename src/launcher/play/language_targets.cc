#include "launcher/play/language_targets.h"

#include "base/path_rules.h"
#include "base/text.h"
#include "base/tree_walk.h"
#include "launcher/play/language_packs.h"

// The live files that the language packs own, so that the update run leaves
// an applied pack alone.

namespace vdh {

namespace {

std::string slashTrimmed(std::string p) {
  for (auto& c : p) {
    if (c == '\\') c = '/';
  }
  size_t first = p.find_first_not_of('/');
  if (first == std::string::npos) return "";
  size_t last = p.find_last_not_of('/');
  return p.substr(first, last - first + 1);
}

// Manifest entries under "<system>/vdh_idioma/<any language>/".
void addManifestTargets(const Settings& s, const std::vector<RemoteFile>& files,
                        std::set<std::string>& out) {
  const std::string prefix = lowerText(s.sysDir) + "/vdh_idioma/";
  for (const auto& f : files) {
    std::string p = slashTrimmed(f.Path);
    if (!lowerText(p).starts_with(prefix) || p.size() < prefix.size()) continue;
    std::string rest = p.substr(prefix.size());
    size_t slash = rest.find('/');
    if (slash == std::string::npos || slash == 0) continue;
    out.insert(lowerText(alvoIdioma(s.sysDir, rest.substr(slash + 1))));
  }
}

void addPackTargets(const Settings& s, const std::string& clientDir, const std::string& code,
                    std::set<std::string>& out) {
  walkFiles(pastaIdioma(s, clientDir, code), [&](const std::string&, const std::string& rel) {
    out.insert(lowerText(alvoIdioma(s.sysDir, rel)));
    return true;
  });
}

}  // namespace

std::string alvoIdioma(const std::string& sysDir, const std::string& packRelPath) {
  std::string p = slashTrimmed(packRelPath);
  if (p.find('/') != std::string::npos) return p;
  return sysDir + "/" + p;
}

std::set<std::string> alvosIdioma(const Settings& s, const std::string& clientDir,
                                  const std::vector<RemoteFile>& files) {
  std::set<std::string> targets;
  addManifestTargets(s, files, targets);
  for (const char* code : kIdiomas) addPackTargets(s, clientDir, code, targets);
  return targets;
}

bool ignorarNoManifesto(const std::string& rel, const std::set<std::string>& targets) {
  // Asked for every file of a client check; without language files there is
  // nothing to lower the path for.
  if (targets.empty()) return false;
  return targets.count(lowerText(replaceAll(rel, "\\", "/"))) > 0;
}

}  // namespace vdh
