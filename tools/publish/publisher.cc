#include "publish/publisher.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <set>

#include "base/files.h"
#include "base/path_rules.h"
#include "formats/manifest.h"
#include "ports/platform.h"
#include "publish/client_files.h"
#include "publish/hash_store.h"
#include "publish/manifest_json.h"
#include "publish/private_key_text.h"
#include "publish/progress_bar.h"
#include "publish/release_key.h"
#include "publish/tree_writer.h"
#include "publish/zip_writer.h"

namespace vdh::publish {

namespace {

// Bumped whenever the package's layout changes, so an old package is rebuilt.
constexpr const char* kPackageFormat = "zip-1";

struct Run {
  const Options& o;
  Report& report;
  HashStore store;
  TreeWriter tree;
  ProgressBar bar;
  Release release;
  std::vector<ClientFile> files;
  int64_t launcherMtimeNs = 0;
};

Result<nlohmann::ordered_json> readNews(const std::string& path) {
  using R = Result<nlohmann::ordered_json>;
  if (path.empty()) return R::success(nlohmann::ordered_json::array());
  auto text = readWholeFile(path);
  if (!text.ok()) return R::failure(Error::plain(path + ": " + text.error.text));
  auto j = nlohmann::ordered_json::parse(text.value, nullptr, false);
  if (!j.is_array()) {
    return R::failure(Error::plain("As notícias em " + path + " precisam ser um array JSON."));
  }
  return R::success(j);
}

int64_t sizeOf(const std::vector<ClientFile>& files) {
  int64_t sum = 0;
  for (const auto& f : files) sum += f.size;
  return sum;
}

// Also looks at each file's first bytes, from the same read, for a private
// key: every client file is served to every player.
Error hashClient(Run& r) {
  r.bar.start("Conferindo arquivos", sizeOf(r.files));
  std::string head;
  for (const auto& f : r.files) {
    auto h = r.store.hash(
        f.source, f.size, f.mtimeNs, [&](int64_t n) { r.bar.add(n); }, &head);
    if (!h.ok()) return h.error;
    if (holdsPrivateKey(head)) {
      return Error::plain(
          "Um arquivo do client guarda uma chave privada e seria publicado para "
          "todos os jogadores: " +
          f.rel + ". Tire-o da pasta do client.");
    }
    r.release.files.push_back({f.manifest, f.size, h.value});
    r.release.unpacked += f.size;
  }
  r.bar.finish();
  return {};
}

Error publishFiles(Run& r) {
  r.bar.start("Copiando arquivos", sizeOf(r.files));
  std::set<std::string> keep;
  for (const auto& f : r.files) {
    if (auto e = r.tree.copy("atualizacoes/" + f.rel, f.source, f.size, f.mtimeNs,
                             [&](int64_t n) { r.bar.add(n); });
        e.failed()) {
      return e;
    }
    keep.insert(f.rel);
  }
  r.bar.finish();
  r.tree.prune("atualizacoes", keep);
  return {};
}

Error hashLauncher(Run& r) {
  if (r.o.launcher.empty()) return {};
  std::string name = r.o.launcherName.empty() ? fileName(r.o.launcher) : r.o.launcherName;
  auto safe = safeRel(name);
  if (!safe || *safe != name) return Error::plain("Nome de launcher inválido: " + name);
  auto st = statFile(r.o.launcher);
  if (!st.ok() || st.value.isDir) return Error::plain("Launcher não encontrado: " + r.o.launcher);
  auto h = r.store.hash(r.o.launcher, st.value.size, st.value.mtimeNs, nullptr);
  if (!h.ok()) return h.error;
  r.release.launcher = Published{name, st.value.size, h.value};
  r.launcherMtimeNs = st.value.mtimeNs;
  return {};
}

Error publishLauncher(Run& r) {
  if (auto e = hashLauncher(r); e.failed() || !r.release.launcher) return e;
  const Published& l = *r.release.launcher;
  if (auto e = r.tree.copy("launcher/" + l.path, r.o.launcher, l.size, r.launcherMtimeNs, nullptr);
      e.failed()) {
    return e;
  }
  r.tree.prune("launcher", {l.path});
  return {};
}

// A digest of everything the package is made of: equal digests, equal packages.
std::string packageInputs(const Run& r) {
  const auto sha = osPlatform().createSha256();
  auto add = [&](const std::string& s) { sha->update(s.data(), s.size() + 1); };
  add(kPackageFormat);
  for (size_t i = 0; i < r.files.size(); ++i) {
    add(r.files[i].rel);
    add(std::to_string(r.files[i].mtimeNs / 1000000000));
    add(r.release.files[i].sha256);
  }
  return sha->hexDigest();
}

Error publishPackage(Run& r) {
  std::string name = r.o.packageName + ".zip";
  std::string rel = "download/" + name;
  std::string inputs = packageInputs(r);
  auto& known = r.store.package;
  auto st = statFile(r.tree.path(rel));
  bool reusable = st.ok() && known["inputs"] == inputs && known["name"] == name &&
                  known["size"] == std::to_string(st.value.size) && !known["sha256"].empty();
  if (!reusable) {
    std::vector<ZipInput> inputsList;
    for (const auto& f : r.files) inputsList.push_back({f.rel, f.source, f.mtimeNs / 1000000000});
    std::string tmp = r.tree.path(rel) + ".publicando";
    if (!makeDirs(parentDir(tmp))) return Error::plain(parentDir(tmp) + ": " + lastSystemError());
    r.bar.start("Montando o pacote", sizeOf(r.files));
    Error e = writeZip(tmp, inputsList, [&](int64_t n) { r.bar.add(n); });
    r.bar.finish();
    auto zst = statFile(tmp);
    if (e.ok() && !zst.ok()) e = zst.error;
    r.bar.start("Conferindo o pacote", zst.ok() ? zst.value.size : 0);
    auto h = e.failed() ? Result<std::string>::failure(e)
                        : hashFile(tmp, [&](int64_t n) { r.bar.add(n); });
    r.bar.finish();
    if (!h.ok()) {
      removeFile(tmp);
      return h.error;
    }
    if (auto err = r.tree.install(rel, tmp); err.failed()) return err;
    known = {{"inputs", inputs},
             {"name", name},
             {"size", std::to_string(zst.value.size)},
             {"sha256", h.value}};
    r.report.packageBuilt = true;
  }
  r.tree.prune("download", {name});
  r.release.package = {name, std::stoll(known["size"]), known["sha256"]};
  return {};
}

// The version of the manifest the tree serves now, 0 when it has none.
long long lastVersion(const TreeWriter& tree) {
  auto text = readWholeFile(tree.path("api/launcher"));
  if (!text.ok()) return 0;
  auto j = nlohmann::json::parse(text.value, nullptr, false);
  if (!j.is_object() || !j.contains("version") || !j["version"].is_number_integer()) return 0;
  return j["version"].get<long long>();
}

std::string utcText(int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &tm);
  return text;
}

// Settles the signed manifest's version and expiry before anything is
// written, so that a refused publish leaves the tree as it was.
Error stampRelease(Run& r) {
  if (r.o.key.empty()) return {};
  if (auto probe = signWithKeyFile(r.o.key, ""); !probe.ok()) return probe.error;
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  const long long last = lastVersion(r.tree);
  // Two publishes within a second still get growing versions.
  const long long version = r.o.version > 0 ? r.o.version : std::max<long long>(now, last + 1);
  if (version <= last) {
    return Error::plain("A versão " + std::to_string(version) + " não é maior que a da árvore (" +
                        std::to_string(last) +
                        "): cada publicação assinada precisa de uma versão maior.");
  }
  r.release.version = version;
  r.release.expires = now + r.o.expiresDays * 86400;
  r.report.signedVersion = version;
  r.report.expiresText = utcText(r.release.expires);
  return {};
}

// The manifest the tree serves now, if it has a readable one.
std::optional<Manifest> servedManifest(const TreeWriter& tree) {
  auto text = readWholeFile(tree.path("api/launcher"));
  if (!text.ok()) return std::nullopt;
  auto m = decodeManifest(text.value);
  if (!m.ok()) return std::nullopt;
  return m.value;
}

// A publish that leaves out the key of a signed tree would make every keyed
// launcher refuse it; one that leaves out the news would empty the page. Both
// are mistakes far more often than wishes, so they need the admin's word.
Error refuseSilentDrops(Run& r) {
  if (r.o.key.empty() && !r.o.unsignedOnPurpose && exists(r.tree.path("api/launcher.sig"))) {
    return Error::plain(
        "A árvore é assinada e esta publicação não tem --key: os launchers com a chave "
        "recusariam o manifesto. Passe --key ARQUIVO, ou --unsigned para tirar a assinatura de "
        "propósito.");
  }
  if (r.o.news.empty() && !r.o.noNewsOnPurpose) {
    auto served = servedManifest(r.tree);
    if (served && !served->News.empty()) {
      return Error::plain(
          "A árvore tem notícias e esta publicação não tem --news: elas sumiriam da página. "
          "Passe --news ARQUIVO, ou --no-news para tirá-las de propósito.");
    }
  }
  return {};
}

Error listChanges(Run& r) {
  r.report.changes = changesBetween(servedManifest(r.tree).value_or(Manifest{}), r.release);
  return {};
}

// A signed tree gets the signature of the manifest's exact bytes beside it;
// an unsigned one must not keep the signature of an earlier manifest.
Error publishManifest(Run& r) {
  const std::string manifest = manifestJson(r.release, r.o);
  if (r.o.key.empty()) {
    const std::string stale = r.tree.path("api/launcher.sig");
    if (exists(stale) && removeFile(stale)) ++r.report.removed;
    return r.tree.put("api/launcher", manifest);
  }
  auto sig = signWithKeyFile(r.o.key, manifest);
  if (!sig.ok()) return sig.error;
  if (auto e = r.tree.put("api/launcher", manifest); e.failed()) return e;
  return r.tree.put("api/launcher.sig", sig.value.signature);
}

// Only once the client passed every check: a refused publish leaves no trace.
Error makeTree(Run& r) {
  if (!makeDirs(r.o.out)) return Error::plain(r.o.out + ": " + lastSystemError());
  return {};
}

// The status is the admin's to say: a publish rewrites it only when asked,
// or when the tree has none yet.
Error publishApi(Run& r) {
  if (auto e = publishManifest(r); e.failed()) return e;
  if (r.o.statusGiven || !exists(r.tree.path("api/status"))) {
    if (auto e = r.tree.put("api/status", statusJson(r.o)); e.failed()) return e;
  }
  return r.tree.put("api/config", configJson(r.o));
}

}  // namespace

std::string cachePathFor(const std::string& out) {
  return besideTree(out, ".publish-cache.json");
}

Error publish(const Options& o, Report& report) {
  if (auto e = checkSeparate(o.client, o.out); e.failed()) return e;
  if (!o.key.empty()) {
    if (auto e = checkKeyOutside(o.key, o.client, o.out); e.failed()) return e;
  }
  auto files = scanClient(o.client, o.sysDir);
  if (!files.ok()) return files.error;
  auto news = readNews(o.news);
  if (!news.ok()) return news.error;

  Run r{o,
        report,
        HashStore(cachePathFor(o.out)),
        TreeWriter(o.out),
        ProgressBar(o.showProgress),
        {},
        std::move(files.value)};
  r.release.news = news.value;
  r.store.load();
  if (o.dryRun) {
    for (auto step : {refuseSilentDrops, stampRelease, hashClient, hashLauncher, listChanges}) {
      if (auto e = step(r); e.failed()) return e;
    }
    return {};
  }
  for (auto step : {refuseSilentDrops, stampRelease, hashClient, makeTree, publishFiles,
                    publishLauncher, publishPackage, publishApi}) {
    if (auto e = step(r); e.failed()) return e;
  }
  if (auto e = r.store.save(); e.failed()) return e;
  report.files = static_cast<int>(r.files.size());
  report.hashed = r.store.hashed();
  report.written = r.tree.written();
  report.removed += r.tree.removed();
  return {};
}

}  // namespace vdh::publish
