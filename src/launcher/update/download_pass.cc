#include "launcher/update/download_pass.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>

#include "base/cancel.h"
#include "base/checked_sum.h"
#include "base/rate_gate.h"
#include "base/size_text.h"
#include "base/text.h"
#include "base/worker_pool.h"
#include "launcher/session/download_rule.h"
#include "launcher/update/file_download.h"

namespace vdh {

namespace {

std::string downloadStage(size_t k, size_t m, const std::string& path) {
  return "Baixando " + std::to_string(k) + " de " + std::to_string(m) + ": " + path;
}

// Shared by the workers: which file starts next, the summed progress and the
// first failure. Events go out under the lock, so their order is the order in
// which things happened.
class Pass {
 public:
  Pass(const UpdateContext& l, const std::vector<PendingFile>& files, int atOnce)
      : l_(l),
        files_(files),
        atOnce_(atOnce),
        gate_(atOnce > 1 ? l.timings.downloadGate : std::chrono::milliseconds(0)),
        cancel_(CancelContext::root()) {
    for (const auto& f : files) total_ = addSizes(total_, f.size);
  }

  Error run() {
    const size_t workers = std::min(files_.size(), static_cast<size_t>(atOnce_));
    if (workers <= 1) {
      work();
    } else {
      WorkerPool pool(static_cast<unsigned>(workers));
      for (size_t i = 0; i < workers; ++i) pool.submit([this] { work(); });
    }
    std::lock_guard lock(mu_);
    // The last event may have gone out while the last files were still being
    // put in place: the page must not be left counting files under way.
    if (shownInFlight_ > 1) held_ = true;
    sendHeldProgress();
    return failure_;
  }

 private:
  void work() {
    const DownloadProgress progress = [this](int64_t amount) { onProgress(amount); };
    const DownloadProgress spared = [this](int64_t amount) { onSpared(amount); };
    for (;;) {
      size_t k = 0;
      {
        std::unique_lock lock(mu_);
        // Two entries naming one file (or, on Windows, names that differ only
        // in case) would share a side file: the later waits for the earlier,
        // and so does every file after it, keeping the start order.
        placed_.wait(lock, [this] {
          return failure_.failed() || next_ == files_.size() ||
                 !busy_.contains(lowerText(files_[next_].cacheKey));
        });
        if (failure_.failed() || next_ == files_.size()) return;
        k = next_++;
        ++inFlight_;
        busy_.insert(lowerText(files_[k].cacheKey));
        l_.emit("onStage", downloadStage(k + 1, files_.size(), files_[k].path));
      }
      const PendingFile& f = files_[k];
      Error err = download(l_, f.path, f.sha256, f.destination, f.cacheKey, progress, cancel_,
                           f.size, f.chunks, spared);
      std::lock_guard lock(mu_);
      --inFlight_;
      busy_.erase(lowerText(f.cacheKey));
      if (err.ok()) l_.log.write("arquivo substituído: " + f.path);
      if (err.failed() && failure_.ok()) {
        failure_ = std::move(err);
        cancel_->cancel();
      }
      placed_.notify_all();
    }
  }

  void onProgress(int64_t amount) {
    std::lock_guard lock(mu_);
    done_ += amount;
    held_ = true;
    // A fall goes out at once: the bar never shows bytes that were thrown away.
    if (amount < 0 || gate_.pass()) sendHeldProgress();
  }

  // A patch keeps bytes from travelling: they leave the total, and the page
  // hears the sum spared so far.
  void onSpared(int64_t amount) {
    std::lock_guard lock(mu_);
    total_ -= amount;
    spared_ += amount;
    l_.emit("onSaved", spared_);
    held_ = true;
    sendHeldProgress();
  }

  void sendHeldProgress() {
    if (!held_) return;
    held_ = false;
    shownInFlight_ = inFlight_;
    if (inFlight_ > 1) {
      l_.emit("onProgress", done_, total_, inFlight_);
    } else {
      l_.emit("onProgress", done_, total_);
    }
  }

  const UpdateContext& l_;
  const std::vector<PendingFile>& files_;
  const int atOnce_;
  std::mutex mu_;
  std::condition_variable placed_;
  std::set<std::string> busy_;  // files under way, by lower-cased cache key
  RateGate gate_;
  CancelPtr cancel_;
  size_t next_ = 0;
  int inFlight_ = 0;
  int shownInFlight_ = 0;  // as the last event told the page
  int64_t total_ = 0;
  int64_t done_ = 0;
  int64_t spared_ = 0;
  bool held_ = false;
  Error failure_;
};

}  // namespace

std::string passPreview(size_t count, int64_t bytes) {
  const std::string size = bytes >= (int64_t{1} << 20)
                               ? gb(bytes)
                               : std::to_string(std::max<int64_t>(1, bytes >> 10)) + " KB";
  return "Baixando " + std::to_string(count) + " arquivo(s), " + size + "…";
}

Error downloadPass(const UpdateContext& l, const std::vector<PendingFile>& files) {
  const int atOnce = downloadsAtOnce(l.settings);
  // One file says all in its own stage: "Baixando 1 de 1: …".
  if (atOnce > 1 && files.size() > 1) {
    int64_t bytes = 0;
    for (const auto& f : files) bytes = addSizes(bytes, f.size);
    l.emit("onStage", passPreview(files.size(), bytes));
  }
  return Pass(l, files, atOnce).run();
}

}  // namespace vdh
