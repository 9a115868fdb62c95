/*
 * Reads and raises the accepted version and signed time in both of their copies. Each copy is read
 * into an AcceptedRelease in which whatever cannot be used counts as 0, and the two are then
 * merged field by field. Recording works out a target from both copies and the new release first,
 * then writes only to a copy that lags behind it. The last two functions deal with the file alone
 * and compare nothing.
 */
#include "launcher/update/accepted_version.h"

#include <algorithm>

#include "base/files.h"
#include "base/json.h"
#include "base/json_strict.h"
#include "launcher/session/data_folder.h"
#include "launcher/session/launcher.h"

namespace vdh {

namespace {

// The members of versao-aceita.json; launchers that predate the signed time
// read "versao" only.
constexpr const char* kVersionMember = "versao";
constexpr const char* kSignedTimeMember = "signedTime";
// Their names beside the hash cache's entries.
constexpr const char* kCachedVersion = "acceptedVersion";
constexpr const char* kCachedSignedTime = "acceptedSignedTime";

// A member that is missing, of another type or below zero reads as 0.
int64_t memberOf(const Json& doc, const char* name) {
  int64_t v = 0;
  if (!doc.contains(name) || !readInt64(doc[name], v)) return 0;
  return std::max<int64_t>(v, 0);
}

AcceptedRelease fileCopy(const std::string& dataDir) {
  auto text = readWholeFile(acceptedVersionFile(dataDir));
  if (!text.ok()) return {};
  // With exceptions turned off, broken JSON gives a discarded value that is no object, so a
  // spoiled file reads as zeros, just like a missing one.
  Json doc = Json::parse(text.value, nullptr, false);
  if (!doc.is_object()) return {};
  return {memberOf(doc, kVersionMember), memberOf(doc, kSignedTimeMember)};
}

AcceptedRelease cacheCopy(const HashCache& cache) {
  return {std::max<int64_t>(cache.keptNumber(kCachedVersion), 0),
          std::max<int64_t>(cache.keptNumber(kCachedSignedTime), 0)};
}

AcceptedRelease higher(const AcceptedRelease& a, const AcceptedRelease& b) {
  // Each field is taken on its own: {7, 100} and {5, 200} give {7, 200}, a pair that neither copy
  // held.
  return {std::max(a.version, b.version), std::max(a.signedTime, b.signedTime)};
}

bool below(const AcceptedRelease& copy, const AcceptedRelease& r) {
  return copy.version < r.version || copy.signedTime < r.signedTime;
}

}  // namespace

AcceptedRelease acceptedRelease(const HashCache& cache, const std::string& dataDir) {
  return higher(fileCopy(dataDir), cacheCopy(cache));
}

void recordAcceptedRelease(HashCache& cache, const std::string& dataDir, const AcceptedRelease& r) {
  const AcceptedRelease file = fileCopy(dataDir);
  const AcceptedRelease cached = cacheCopy(cache);
  // Including both copies lets one repair the other even when `r` is old: file {0, 0}, cache {7,
  // 100} and `r` {6, 90} give {7, 100}, and only the file is written.
  const AcceptedRelease target = higher(higher(file, cached), r);
  if (below(file, target)) {
    Json doc{{kVersionMember, target.version}};
    if (target.signedTime > 0) doc[kSignedTimeMember] = target.signedTime;
    writeFileAtomic(acceptedVersionFile(dataDir), doc.dump());
  }
  if (below(cached, target)) {
    cache.keepNumber(kCachedVersion, target.version);
    cache.keepNumber(kCachedSignedTime, target.signedTime);
    saveCache(cache, dataDir);
  }
}

int64_t acceptedVersion(const std::string& dataDir) {
  return fileCopy(dataDir).version;
}

void recordAcceptedVersion(const std::string& dataDir, int64_t version) {
  writeFileAtomic(acceptedVersionFile(dataDir), Json{{kVersionMember, version}}.dump());
}

}  // namespace vdh
