/*
 * Two files in the data folder carry the last news and the last verified client folder from one
 * run to a later one that cannot reach the server. Accepted runs write them, a run about to change
 * the client removes the folder record, and the fallback reads both back.
 */
#include "launcher/update/offline_fallback.h"

#include "base/files.h"
#include "launcher/client/client_folder.h"
#include "launcher/session/data_folder.h"

namespace vdh {

namespace {

// An unreadable file, broken JSON or a "pasta" that is missing or not a string all give "",
// meaning no folder on record.
std::string verifiedFolderOnRecord(const std::string& dataDir) {
  auto text = readWholeFile(verifiedClientFile(dataDir));
  if (!text.ok()) return "";
  Json v = Json::parse(text.value, nullptr, false);
  if (!v.is_object() || !v.contains("pasta") || !v["pasta"].is_string()) return "";
  return v["pasta"].get<std::string>();
}

void announceSavedNews(const UpdateContext& l) {
  auto text = readWholeFile(savedNewsFile(l.paths.dataDir));
  if (!text.ok()) return;
  Json news = Json::parse(text.value, nullptr, false);
  if (news.is_array()) l.emit("onNews", news);
}

}  // namespace

// The launcher rebuilds both files on the next run that reaches the server,
// so they are replaced without waiting for the disk.
void saveNews(const UpdateContext& l, const Json& news) {
  if (l.paths.dataDir.empty()) return;
  (void)writeFileReplacing(savedNewsFile(l.paths.dataDir), news.dump());
}

void recordVerifiedClient(const UpdateContext& l, const std::string& clientDir) {
  // Marked before the data folder check, so this run counts the folder as verified even when
  // nothing can be recorded.
  l.verification.verified(clientDir);
  if (l.paths.dataDir.empty()) return;
  if (verifiedFolderOnRecord(l.paths.dataDir) == clientDir) return;
  (void)writeFileReplacing(verifiedClientFile(l.paths.dataDir), Json{{"pasta", clientDir}}.dump());
}

void forgetVerifiedClient(const UpdateContext& l) {
  if (!l.paths.dataDir.empty()) removeFile(verifiedClientFile(l.paths.dataDir));
}

void fallBackOffline(const UpdateContext& l) {
  if (l.paths.dataDir.empty()) return;
  announceSavedNews(l);
  const std::string clientDir = l.clientDir.get();
  // The empty check also keeps an unset folder from matching the "" of an absent record below.
  if (clientDir.empty() || !temClient(l.settings, clientDir)) return;
  if (verifiedFolderOnRecord(l.paths.dataDir) != clientDir) return;
  l.verification.verified(clientDir);
  l.log.write("sem servidor: Jogar abre a versão verificada antes em " + clientDir);
  l.emit("onPlayOffline", kOfflinePlayText);
}

}  // namespace vdh
