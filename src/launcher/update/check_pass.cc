#include "launcher/update/check_pass.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include "base/file_status.h"
#include "base/files.h"
#include "base/path_rules.h"
#include "base/rate_gate.h"
#include "base/worker_pool.h"
#include "launcher/play/language_targets.h"
#include "launcher/session/own_files.h"
#include "launcher/update/manifest_trust.h"
#include "launcher/update/side_files.h"
#include "ports/sha256.h"

namespace vdh {

namespace {

// Where each file's check stands; written by the checking task, read by the
// task that reports to the page.
enum class State : uint8_t { Waiting, Passed, Checking, Current, Stale };

// Hashing is bound by the processor and reading status by the file system's
// lookups; both scale with cores until the disk itself is the limit.
unsigned checkTasks(size_t files) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::min<size_t>({cores, 8, std::max<size_t>(files, 1)}));
}

class CheckPass {
 public:
  CheckPass(const UpdateContext& l, const std::string& clientDir,
            const std::vector<RemoteFile>& files)
      : l_(l),
        clientDir_(clientDir),
        files_(files),
        targets_(alvosIdioma(l.settings, clientDir, files)),
        own_(ownFilesOf(l.paths, l.platform.launcherCopyName, clientDir)),
        signed_(signedReleases(l.trustedKeys)),
        states_(files.size()),
        rels_(files.size()) {}

  std::vector<StaleFile> run() {
    WorkerPool pool(checkTasks(files_.size()));
    std::vector<Lookup> lookups(pool.size());
    pool.startEach(files_.size(),
                   [this, &lookups](size_t i, unsigned slot) { check(i, lookups[slot]); });
    report(pool);
    return stale();
  }

 private:
  // Where a checking task reads file status from.
  struct Lookup {
    std::optional<FolderStatusReader> folder;  // held open for a run of files
    std::string lastFolder;                    // of the file before
  };

  void check(size_t i, Lookup& lookup) {
    const RemoteFile& f = files_[i];
    auto rel = safeRel(f.Path);
    // A signed manifest vouches for a file only through its hash.
    const bool leftAlone =
        !rel || ignorarNoManifesto(*rel, targets_) || (f.SHA256.empty() && signed_);
    const std::string dest = leftAlone ? std::string() : joinPath(clientDir_, *rel);
    if (leftAlone || namesOwnFile(own_, dest)) {
      states_[i].store(State::Passed, std::memory_order_release);
      return;
    }
    states_[i].store(State::Checking, std::memory_order_release);
    auto hash = hashOf(*rel, dest, lookup);
    const bool current = hash.ok() && sameDigest(hash.value, f.SHA256);
    // An interrupted download of an earlier version leaves its side file
    // behind; once the file is current nothing would ever remove it.
    if (current && sideFiles_.besides(dest)) removeFile(sideFileOf(dest));
    rels_[i] = std::move(*rel);
    states_[i].store(current ? State::Current : State::Stale, std::memory_order_release);
  }

  Result<std::string> hashOf(const std::string& key, const std::string& dest, Lookup& lookup) {
    const auto [dir, name] = splitFolder(dest);
    return l_.cache.cachedHash(key, dest, folderFor(dir, lookup), name);
  }

  // The files of one folder mostly follow each other in a manifest: from the
  // second file of a run on, they are found relative to the folder held open.
  // A file alone in its run is found by its full path, as opening and closing
  // its folder would cost two more calls than that saves.
  static const FolderStatusReader* folderFor(std::string_view dir, Lookup& lookup) {
    if (lookup.folder && lookup.folder->folder() == dir) return &*lookup.folder;
    if (lookup.lastFolder == dir) return &lookup.folder.emplace(std::string(dir));
    lookup.lastFolder = dir;
    return nullptr;
  }

  // Sends the checks to the page in manifest order from this task, until every
  // file is checked.
  void report(WorkerPool& checking) {
    RateGate gate(l_.timings.checkGate);
    const auto poll = std::clamp(l_.timings.checkGate / 4, std::chrono::milliseconds(1),
                                 std::chrono::milliseconds(10));
    bool finished = false;
    while (!finished) {
      finished = checking.waitFor(poll);
      advance(gate);
    }
    if (held_ >= 0 && held_ > sent_) send(held_);
  }

  // Moves past every file whose check has begun, offering each to the gate.
  void advance(RateGate& gate) {
    while (frontier_ < files_.size()) {
      const State s = states_[frontier_].load(std::memory_order_acquire);
      if (s == State::Waiting) return;
      const auto i = static_cast<int64_t>(frontier_);
      if (s != State::Passed && i > sent_) {
        if (gate.pass()) {
          send(i);
        } else {
          held_ = i;
        }
      }
      // A check under way keeps the frontier on its file, which the page has now seen.
      if (s == State::Checking) return;
      ++frontier_;
    }
  }

  void send(int64_t i) {
    l_.emit("onCheck", i + 1, static_cast<int64_t>(files_.size()),
            files_[static_cast<size_t>(i)].Path);
    sent_ = i;
  }

  std::vector<StaleFile> stale() {
    std::vector<StaleFile> out;
    for (size_t i = 0; i < files_.size(); ++i) {
      if (states_[i].load(std::memory_order_acquire) == State::Stale)
        out.push_back({files_[i], std::move(rels_[i])});
    }
    return out;
  }

  const UpdateContext& l_;
  const std::string& clientDir_;
  const std::vector<RemoteFile>& files_;
  const std::set<std::string> targets_;
  const OwnFiles own_;
  const bool signed_;
  SideFiles sideFiles_;
  std::vector<std::atomic<State>> states_;
  std::vector<std::string> rels_;

  // The reporting task's own.
  size_t frontier_ = 0;
  int64_t sent_ = -1;  // the newest check the page has seen
  int64_t held_ = -1;  // the newest check held back by the gate
};

}  // namespace

std::vector<StaleFile> checkPass(const UpdateContext& l, const std::string& clientDir,
                                 const std::vector<RemoteFile>& files) {
  return CheckPass(l, clientDir, files).run();
}

}  // namespace vdh
