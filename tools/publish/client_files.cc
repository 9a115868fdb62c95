/*
 * Lists the files of a client folder under the names the launcher will use, and refuses layouts
 * that would publish something unintended. scanClient checks the marker files, then walks the tree
 * and stops at the first entry that breaks a rule, so it returns a sorted list or an error, not a
 * partial list. checkSeparate and checkKeyOutside both compare canonical paths through isInside.
 */
#include "publish/client_files.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "base/files.h"
#include "base/path_rules.h"
#include "base/text.h"
#include "formats/client_layout.h"

namespace vdh::publish {

namespace {

using Files = Result<std::vector<ClientFile>>;

Files refuse(const std::string& text) {
  return Files::failure(Error::plain(text));
}

// The launcher turns every backslash into a separator and cleans the path, so
// a name survives only when that leaves it exactly as it is on this disk.
bool survivesPathRules(const std::string& rel) {
  // Tested before the comparison below, which would not notice it: on a disk where a\b is one file
  // name, the converted path also reads a\b, yet the launcher would see b in folder a.
  if (rel.find('\\') != std::string::npos) return false;
  auto safe = safeRel(rel);
  return safe && *safe == replaceAll(rel, "/", "\\");
}

Error checkClientMarkers(const std::string& clientDir, const std::string& sysDir) {
  for (const char* name : {kClientExecutable, kClientSettingsFile}) {
    std::string rel = sysDir + "/" + name;
    auto st = statFile(joinPath(clientDir, rel));
    // A folder bearing a marker's name counts as missing.
    if (!st.ok() || st.value.isDir) {
      return Error::plain("A pasta " + clientDir + " não é um client: falta " + rel + ".");
    }
  }
  return {};
}

// weakly_canonical resolves links and ".." but accepts a path whose end does not exist yet, such
// as a new output folder. When it fails, the path is compared as written.
std::string canonical(const std::string& path) {
  std::error_code ec;
  auto p = fs::weakly_canonical(toPath(path), ec);
  return fromPath(ec ? toPath(path) : p);
}

// Works on the text of the paths alone, so callers pass canonical ones. From /a, /a/b is "b" and
// counts as inside, while /c is "../c" and does not. Equal paths give "." and count as inside; an
// empty result means no relative path exists.
bool isInside(const std::string& inner, const std::string& outer) {
  auto rel = toPath(inner).lexically_relative(toPath(outer));
  return !rel.empty() && fromPath(rel).rfind("..", 0) != 0;
}

// A link is followed only while all it leads to stays in the client folder
// (`root`, canonical); a broken one is left to the regular-file check.
Error checkLinkStaysInside(const fs::directory_entry& entry, const std::string& rel,
                           const std::string& root) {
  if (!entry.is_symlink()) return {};
  std::error_code ec;
  const auto target = fs::canonical(entry.path(), ec);
  if (ec || isInside(fromPath(target), root)) return {};
  return Error::plain("Link que leva para fora da pasta do client: " + rel + " -> " +
                      fromPath(target));
}

}  // namespace

Files scanClient(const std::string& clientDir, const std::string& sysDir) {
  if (!isDir(clientDir)) return refuse("A pasta do client não existe: " + clientDir);
  if (auto e = checkClientMarkers(clientDir, sysDir); e.failed()) return Files::failure(e);
  std::vector<ClientFile> files;
  std::map<std::string, std::string> byLowerName;  // Windows folders ignore letter case
  std::error_code ec;
  auto root = toPath(clientDir);
  // Names are taken relative to the folder as given, but link targets come back canonical and can
  // only be compared with a canonical root.
  const std::string realRoot = canonical(clientDir);
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    ClientFile f;
    f.rel = fromPath(it->path().lexically_relative(root));
    if (auto e = checkLinkStaysInside(*it, f.rel, realRoot); e.failed()) return Files::failure(e);
    // Must precede the regular-file test, which would refuse every folder. Empty folders therefore
    // leave no trace in the list.
    if (it->is_directory()) continue;
    if (!it->is_regular_file()) return refuse("Não é um arquivo comum: " + f.rel);
    if (!survivesPathRules(f.rel)) {
      return refuse("Nome que o launcher não aceita (\":\", \"\\\", \"..\" ou parecido): " + f.rel);
    }
    // When emplace finds the key taken, `at` points at the earlier file, so the message can name
    // both, as with Data/a.txt and data/A.txt.
    auto [at, fresh] = byLowerName.emplace(lowerText(f.rel), f.rel);
    if (!fresh) {
      return refuse(
          "Dois arquivos diferem só em maiúsculas e minúsculas, o que o Windows não "
          "distingue: " +
          at->second + " e " + f.rel);
    }
    f.manifest = replaceAll(f.rel, "/", "\\");
    f.source = fromPath(it->path());
    auto st = statFile(f.source);
    if (!st.ok()) return refuse(f.rel + ": " + st.error.text);
    f.size = st.value.size;
    f.mtimeNs = st.value.mtimeNs;
    files.push_back(std::move(f));
  }
  // A failure to open or advance the iterator ends the loop through ec; without this test a folder
  // read halfway would pass as a complete client.
  if (ec) return refuse(clientDir + ": " + ec.message());
  // Directory iteration has no guaranteed order, so sorting keeps the result the same from run to
  // run.
  std::sort(files.begin(), files.end(),
            [](const ClientFile& a, const ClientFile& b) { return a.rel < b.rel; });
  return Files::success(std::move(files));
}

Error checkSeparate(const std::string& clientDir, const std::string& outDir) {
  std::string c = canonical(clientDir), o = canonical(outDir);
  if (c == o || isInside(o, c)) {
    return Error::plain("A pasta de saída não pode ficar dentro da pasta do client.");
  }
  if (isInside(c, o))
    return Error::plain("A pasta do client não pode ficar dentro da pasta de saída.");
  return {};
}

Error checkKeyOutside(const std::string& keyFile, const std::string& clientDir,
                      const std::string& outDir) {
  const std::string key = canonical(keyFile);
  if (isInside(key, canonical(outDir))) {
    return Error::plain("A chave privada não pode ficar dentro da árvore publicada: " + keyFile);
  }
  if (isInside(key, canonical(clientDir))) {
    return Error::plain(
        "A chave privada não pode ficar dentro da pasta do client, que é publicada inteira: " +
        keyFile);
  }
  return {};
}

}  // namespace vdh::publish
