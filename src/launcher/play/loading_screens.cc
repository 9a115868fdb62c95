/*
 * Picks one package from the pool folder by the clock and copies it over the live loading screen.
 * When the feature is off, the pool is empty or the target's folder doesn't exist, the live screen
 * stays as it is.
 */
#include "launcher/play/loading_screens.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "base/file_copy.h"
#include "base/files.h"

namespace vdh {

namespace {

bool isPackageName(const std::string& name) {
  constexpr std::string_view ext = ".utx";
  return name.size() >= ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0;
}

std::vector<std::string> candidateScreens(const std::string& pool) {
  std::vector<std::string> names;
  std::error_code ec;
  // A pool that can't be opened yields an empty list instead of an exception.
  for (auto it = fs::directory_iterator(toPath(pool), ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    std::string name = fromPath(it->path().filename());
    if (isPackageName(name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

void sortearTela(const Settings& s, const std::string& clientDir, const Clock& clock) {
  if (!s.telas) return;
  std::string pool = joinPath(clientDir, s.telasPasta);
  auto nomes = candidateScreens(pool);
  if (nomes.empty()) return;
  std::string alvo = joinPath(clientDir, s.telasArquivo);
  if (!isDir(parentDir(alvo))) return;
  auto n = static_cast<int64_t>(nomes.size());
  // Adding n keeps the index in range for a negative clock value: with -7 and 5 names, -7 % 5 is
  // -2, and -2 + 5 gives 3.
  auto escolhido = static_cast<size_t>(((clock.wallNs() % n) + n) % n);
  copiarArquivo(joinPath(pool, nomes[escolhido]), alvo);
}

}  // namespace vdh
