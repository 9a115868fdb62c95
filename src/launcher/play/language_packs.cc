/*
 * Stores the chosen language and lays its pack over the client's live files. Applying needs the
 * client and a file in every language's pack; without them it does nothing and reports success.
 * Each pack file is mapped to its live path, compared by digest through the hash cache, and copied
 * only when the two differ. The first failed copy ends the walk.
 */
#include "launcher/play/language_packs.h"

#include "base/file_copy.h"
#include "base/files.h"
#include "base/path_rules.h"
#include "base/text.h"
#include "base/tree_walk.h"
#include "formats/launcher_data.h"
#include "launcher/client/client_folder.h"
#include "launcher/play/language_targets.h"
#include "launcher/session/own_files.h"
#include "ports/sha256.h"

namespace vdh {

namespace {

std::string backslashed(std::string s) {
  return replaceAll(std::move(s), "/", "\\");
}

// The cache key of a file under the client folder: backslash separators.
std::string clientKey(const std::string& clientDir, const std::string& full) {
  auto rel = toPath(full).lexically_relative(toPath(clientDir));
  if (rel.empty()) return "";
  std::string key = backslashed(fromPath(rel.generic_u8string()));
  // The folder itself and paths that climb out of it get no key, and the caller skips files
  // without one.
  if (key == "." || key.rfind("..", 0) == 0) return "";
  return key;
}

std::string swapFailureText(const std::string& alvo) {
  return "Não foi possível trocar o idioma (" + alvo +
         "). Feche o jogo, se estiver aberto, e clique em Jogar de novo.";
}

}  // namespace

std::string idioma(const Dados& dados) {
  // Everything but "en" counts as "pt", an empty or unknown stored value included.
  return dados.get().Idioma == "en" ? "en" : "pt";
}

std::string setIdioma(Dados& dados, const std::string& dataDir, const std::string& code) {
  // An unknown code changes nothing and returns the language in force.
  if (code != "pt" && code != "en") return idioma(dados);
  dados.setIdioma(code);
  saveDados(dados, dataDir);
  return code;
}

std::string pastaIdioma(const Settings& s, const std::string& clientDir, const std::string& code) {
  return joinPath(clientDir, backslashed(s.sysDir) + "\\vdh_idioma\\" + code);
}

bool temArquivo(const std::string& folder) {
  // The callback stops the walk at the first file, so a walk cut short means that the folder holds
  // one.
  return !walkFiles(folder, [](const std::string&, const std::string&) { return false; });
}

bool idiomasDisponiveis(const Settings& s, const std::string& clientDir) {
  if (!temClient(s, clientDir)) return false;
  for (const char* code : kIdiomas) {
    if (!temArquivo(pastaIdioma(s, clientDir, code))) return false;
  }
  return true;
}

Error aplicarIdioma(const PlayContext& l, const std::string& code) {
  const std::string clientDir = l.clientDir.get();
  if (!idiomasDisponiveis(l.settings, clientDir)) return {};
  // A pack is client content from the server, and no more than a manifest
  // entry may it replace the launcher, its settings or its data.
  const OwnFiles own = ownFilesOf(l.paths, l.platform.launcherCopyName, clientDir);
  std::string falhou;
  walkFiles(pastaIdioma(l.settings, clientDir, code),
            [&](const std::string& full, const std::string& packRel) {
              std::string srcKey = clientKey(clientDir, full);
              if (srcKey.empty() || packRel.empty()) return true;
              // A bare name goes to the system folder, while a path with a folder in it counts
              // from the client folder. Paths that safeRel turns down are skipped.
              auto alvo = safeRel(alvoIdioma(l.settings.sysDir, packRel));
              if (!alvo) return true;
              std::string alvoPath = joinPath(clientDir, *alvo);
              if (namesOwnFile(own, alvoPath)) return true;
              auto origem = l.cache.cachedHash(srcKey, full);
              if (!origem.ok()) return true;
              auto atual = l.cache.cachedHash(*alvo, alvoPath);
              // A live file that is missing or can't be hashed falls through to the copy.
              if (atual.ok() && sameDigest(atual.value, origem.value)) return true;
              if (copiarArquivo(full, alvoPath).failed()) {
                falhou = *alvo;
                return false;
              }
              if (auto st = statFile(alvoPath); st.ok()) {
                // The copy has the pack file's digest, so that digest is stored with the new size
                // and time without reading the file again.
                l.cache.store(*alvo, CacheEntry{st.value.size, st.value.mtimeNs, origem.value});
              }
              return true;
            });
  // Saved before the failure is reported, so the files already swapped keep their entries.
  l.saveCache();
  if (!falhou.empty()) return Error::plain(swapFailureText(falhou));
  return {};
}

}  // namespace vdh
