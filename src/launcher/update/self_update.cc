#include "launcher/update/self_update.h"

#include <thread>

#include "base/detached_thread.h"
#include "base/files.h"
#include "base/path_rules.h"
#include "launcher/session/launcher.h"
#include "launcher/update/file_download.h"

namespace vdh {

namespace {

void keepPermissions(const std::string& from, const std::string& to) {
  std::error_code ec;
  auto perms = fs::status(toPath(from), ec).permissions();
  if (!ec) fs::permissions(toPath(to), perms, fs::perm_options::replace, ec);
}

}  // namespace

std::string freshBuildOf(const std::string& executable) {
  return executable + ".new";
}

std::string replacedBuildOf(const std::string& executable) {
  return executable + ".old";
}

Error selfUpdate(Launcher& l, const std::string& executable, const std::string& path,
                 const std::string& sha256) {
  const std::string fresh = freshBuildOf(executable);
  const std::string old = replacedBuildOf(executable);

  const std::string url = l.settings.server + "/launcher/" + escapePath(path);
  if (auto err = downloadOnce(
          l, url, path, sha256, [](int64_t) {}, fresh, std::nullopt);
      err.failed()) {
    return err;
  }

  // The download is created as a plain data file; the new build must stay as
  // runnable as the one it replaces wherever files carry an executable bit.
  keepPermissions(executable, fresh);

  removeFile(old);
  // Windows lets a running executable be renamed but not deleted.
  if (auto err = renameFile(executable, old); err.failed()) {
    removeFile(fresh);
    return err;
  }
  if (auto err = publishFile(fresh, executable); err.failed()) {
    renameFile(old, executable);
    return err;
  }

  auto started = l.platform.process.start(ProcessStart{executable, {}, parentDir(executable), {}});
  if (!started.ok) return Error::plain(started.error);

  if (l.w) {
    WebView* w = l.w;
    w->dispatch([w] { w->terminate(); });
  }
  return {};
}

void removeReplacedBuild(const std::string& executable, std::chrono::milliseconds within) {
  const std::string old = replacedBuildOf(executable);
  if (removeFile(old)) return;
  runDetached([old, within] {
    const auto until = std::chrono::steady_clock::now() + within;
    while (!removeFile(old) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
}

}  // namespace vdh
