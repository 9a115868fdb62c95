#include "launcher/update/self_update.h"

#include <thread>

#include "base/detached_thread.h"
#include "base/durable.h"
#include "base/files.h"
#include "base/path_rules.h"
#include "launcher/session/own_files.h"
#include "launcher/update/file_download.h"

namespace vdh {

namespace {

// POSIX renames a file over a running program; Windows refuses to.
#ifdef _WIN32
constexpr bool kRenameReplacesRunningProgram = false;
#else
constexpr bool kRenameReplacesRunningProgram = true;
#endif

void keepPermissions(const std::string& from, const std::string& to) {
  std::error_code ec;
  auto perms = fs::status(toPath(from), ec).permissions();
  if (!ec) fs::permissions(toPath(to), perms, fs::perm_options::replace, ec);
}

// The running build under its replaced name while it keeps its own: a second
// link to the same file, or a copy where the file system has no links.
Error keepRunningBuild(const std::string& executable, const std::string& old) {
  std::error_code ec;
  fs::create_hard_link(toPath(executable), toPath(old), ec);
  if (!ec) return {};
  if (fs::copy_file(toPath(executable), toPath(old), ec)) return {};
  return Error::plain(ec.message());
}

// One rename over the running executable: the name never stands empty.
Error renameOverRunningBuild(const std::string& executable, const std::string& fresh,
                             const std::string& old) {
  if (auto err = keepRunningBuild(executable, old); err.failed()) return err;
  if (auto err = renameFile(fresh, executable); err.failed()) return err;
  syncFolder(parentDir(executable));
  return {};
}

// Windows lets a running executable be renamed but neither deleted nor
// replaced: it moves aside, and the new build follows at once, with nothing
// between the two renames.
Error renameRunningBuildAside(const std::string& executable, const std::string& fresh,
                              const std::string& old) {
  if (auto err = renameFile(executable, old); err.failed()) return err;
  if (auto err = renameFile(fresh, executable); err.failed()) {
    renameFile(old, executable);
    return err;
  }
  return {};
}

}  // namespace

Error swapInFreshBuild(const std::string& executable) {
  const std::string fresh = freshBuildOf(executable);
  const std::string old = replacedBuildOf(executable);
  // Flushed before the names change: a swap cut short by a power failure
  // must not leave a new build whose data never reached the disk.
  if (!syncFile(fresh)) return Error::plain(lastSystemError());
  removeFile(old);
  if (kRenameReplacesRunningProgram) return renameOverRunningBuild(executable, fresh, old);
  return renameRunningBuildAside(executable, fresh, old);
}

void repairInterruptedSwap(const std::string& executable) {
  if (executable.empty() || exists(executable)) return;
  const std::string fresh = freshBuildOf(executable);
  if (exists(fresh) && renameFile(fresh, executable).ok()) return;
  const std::string old = replacedBuildOf(executable);
  if (exists(old)) renameFile(old, executable);
}

void repairInterruptedSwaps(const std::string& exePath, const std::string& launcherCopyName,
                            const std::string& clientDir) {
  repairInterruptedSwap(exePath);
  if (!clientDir.empty() && !launcherCopyName.empty()) {
    repairInterruptedSwap(joinPath(clientDir, launcherCopyName));
  }
}

Error selfUpdate(const UpdateContext& l, const std::string& executable, const std::string& path,
                 const std::string& sha256, int64_t size, const std::optional<ChunksRef>& chunks) {
  const std::string url = l.settings.server + "/launcher/" + escapePath(path);
  const std::string fresh = freshBuildOf(executable);
  // The running build is the older copy a patch takes its chunks from.
  auto err = size > 0 ? downloadOncePatching(l, url, path, sha256, size, chunks, executable, fresh)
                      : downloadOnce(
                            l, url, path, sha256, [](int64_t) {}, fresh, std::nullopt);
  if (err.failed()) return err;

  // The download is created as a plain data file; the new build must stay as
  // runnable as the one it replaces wherever files carry an executable bit.
  keepPermissions(executable, fresh);
  if (auto err = swapInFreshBuild(executable); err.failed()) {
    removeFile(fresh);
    return err;
  }

  auto started = l.platform.process.start(ProcessStart{executable, {}, parentDir(executable), {}});
  if (!started.ok) return Error::plain(started.error);

  l.page.closeWindow();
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
