#include "launcher/update/update_run.h"

#include <vector>

#include "base/detached_thread.h"
#include "base/files.h"
#include "formats/launcher_data.h"
#include "launcher/client/client_folder.h"
#include "launcher/session/server_get.h"
#include "launcher/update/check_pass.h"
#include "launcher/update/download_pass.h"
#include "launcher/update/install_offer.h"
#include "launcher/update/manifest_trust.h"
#include "launcher/update/offline_fallback.h"
#include "launcher/update/self_update.h"
#include "ports/sha256.h"

namespace vdh {

namespace {

const char* const kNoServer =
    "Não foi possível falar com o servidor de atualizações. Verifique sua internet ou tente mais "
    "tarde.";
const char* const kIncomplete = "A lista de atualizações veio incompleta. Tente de novo.";

std::optional<Manifest> fetchManifest(const UpdateContext& l) {
  auto fail = [&l](const std::string& message) {
    l.emit("onDone", false, message);
    return std::nullopt;
  };
  // No manifest came at all: what the launcher kept from earlier runs still serves.
  auto unreachable = [&l] {
    l.emit("onDone", false, kNoServer);
    fallBackOffline(l);
    return std::nullopt;
  };
  if (!l.http) return unreachable();
  auto got = fetchManifestBody(l);
  if (!got.ok()) return answeredWithStatus(got.error) ? fail(kNoServer) : unreachable();
  const Trust trust = authenticateManifest(l, got.value);
  if (trust.verdict == Verdict::Unreachable) return unreachable();
  if (trust.verdict == Verdict::Incomplete) return fail(kIncomplete);
  if (trust.verdict != Verdict::Accepted) return fail(trust.message);
  // Only the first JSON value counts: a body that broke off (time limit,
  // lost connection) is unreadable unless that value had arrived whole.
  auto decoded = decodeManifest(got.value.data);
  if (!decoded.ok()) return fail(kIncomplete);
  return std::move(decoded.value);
}

void announceNews(const UpdateContext& l, const Manifest& m) {
  if (m.News.empty()) return;
  Json list = Json::array();
  for (const auto& entry : m.News) list.push_back(Json::parse(entry, nullptr, false));
  saveNews(l, list);
  l.emit("onNews", list);
}

// The page's outside links come from the manifest acted on, which a build
// with release keys has checked.
void announceLinks(const UpdateContext& l, const Manifest& m) {
  if (m.Discord.empty()) return;
  l.emit("onLinks", Json{{"discord", m.Discord}});
}

// True when a new build was started and this process is closing.
bool replacedItself(const UpdateContext& l, const Manifest& m) {
  if (!m.Launcher || m.Launcher->SHA256.empty()) return false;
  const std::string exe = l.platform.exePath;
  if (exe.empty()) return false;
  // Always from the file itself: the cache knows client files only.
  auto own = fileHash(l.platform.createSha256, exe);
  if (!own.ok() || sameDigest(own.value, m.Launcher->SHA256)) return false;
  l.emit("onStage", "Atualizando o launcher…");
  return selfUpdate(l, exe, m.Launcher->Path, m.Launcher->SHA256, m.Launcher->Size,
                    m.Launcher->Chunks)
      .ok();
}

std::vector<PendingFile> pendingFiles(const std::string& clientDir,
                                      const std::vector<StaleFile>& stale) {
  std::vector<PendingFile> files;
  files.reserve(stale.size());
  for (const auto& s : stale)
    files.push_back({s.file.Path, s.file.SHA256, s.file.Size, joinPath(clientDir, s.rel), s.rel,
                     s.file.Chunks});
  return files;
}

void run(const UpdateContext& l, bool full) {
  l.emit("onStage", "Consultando atualizações…");
  auto manifest = fetchManifest(l);
  if (!manifest) return;
  announceNews(l, *manifest);
  announceLinks(l, *manifest);
  if (replacedItself(l, *manifest)) return;

  const std::string clientDir = l.clientDir.get();
  if (!temClient(l.settings, clientDir)) {
    l.emit("onNeedClient", infoInstalacao(l, &*manifest));
    return;
  }
  l.cache.useFolder(clientDir);
  if (full) l.cache.reset();

  auto stale = checkPass(l, clientDir, manifest->Files);
  l.saveCache();
  if (stale.empty()) {
    recordVerifiedClient(l, clientDir);
    l.emit("onDone", true, "Seu client está atualizado.");
    return;
  }
  forgetVerifiedClient(l);
  if (auto err = downloadPass(l, pendingFiles(clientDir, stale)); err.failed()) {
    l.emit("onDone", false, err.text);
    return;
  }
  l.saveCache();
  recordVerifiedClient(l, clientDir);
  l.emit("onDone", true,
         "Atualização concluída: " + std::to_string(stale.size()) + " arquivo(s) atualizados.");
}

}  // namespace

void update(const UpdateContext& l, bool full) {
  if (!l.work.tryBegin()) return;
  // Whatever ends this run but a verified client leaves Play refused.
  l.verification.clear();
  run(l, full);
  l.work.end();
}

void startUpdate(const UpdateContext& l, bool full) {
  runDetached([l, full] { update(l, full); });
}

}  // namespace vdh
