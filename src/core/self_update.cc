#include "core/self_update.h"

#include "core/download.h"
#include "core/fs_util.h"
#include "core/launcher.h"
#include "core/paths.h"

namespace vdh {

namespace {

void keepPermissions(const std::string& from, const std::string& to) {
  std::error_code ec;
  auto perms = fs::status(toPath(from), ec).permissions();
  if (!ec) fs::permissions(toPath(to), perms, fs::perm_options::replace, ec);
}

}  // namespace

Error selfUpdate(Launcher& l, const std::string& executable, const std::string& path,
                 const std::string& sha256) {
  const std::string fresh = executable + ".new";
  const std::string old = executable + ".old";

  const std::string url = l.server + "/launcher/" + escapePath(path);
  if (auto err = downloadOnce(
          l, url, path, sha256, [](int64_t) {}, fresh, std::nullopt)) {
    return err;
  }

  // The download is created as a plain data file; the new build must stay as
  // runnable as the one it replaces wherever files carry an executable bit.
  keepPermissions(executable, fresh);

  removeFile(old);
  // Windows lets a running executable be renamed but not deleted.
  if (auto err = renameFile(executable, old)) {
    removeFile(fresh);
    return err;
  }
  if (auto err = publishFile(fresh, executable)) {
    renameFile(old, executable);
    return err;
  }

  if (!l.platform.process) return Error::plain("não há como iniciar programas");
  auto started = l.platform.process->start(ProcessStart{executable, {}, parentDir(executable), {}});
  if (!started.ok) return Error::plain(started.error);

  if (l.w) {
    WebView* w = l.w;
    w->dispatch([w] { w->terminate(); });
  }
  return {};
}

}  // namespace vdh
