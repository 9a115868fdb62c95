#include "launcher/install/placed_files.h"

#include <algorithm>
#include <atomic>

#include "base/durable.h"
#include "base/files.h"
#include "base/worker_pool.h"

namespace vdh {

namespace {

// Each flush ends with the disk emptying its own cache, some milliseconds
// whatever the file; flushes that wait together share one such emptying. The
// 2,000 files of the install benchmark took 6 s one after another, under 1 s
// sixteen at a time.
constexpr size_t kFlushTasks = 16;

}  // namespace

void PlacedFiles::wrote(const std::string& path) {
  startWriteback(path);
  moved(path);
}

void PlacedFiles::moved(const std::string& path) {
  files_.push_back(path);
  // Each folder from the file's up to the install folder may be new; a folder
  // already noted had the ones above it noted with it.
  std::string dir = parentDir(path);
  while (folders_.insert(dir).second && dir != root_) {
    std::string up = parentDir(dir);
    if (up.empty() || up == dir) break;
    dir = std::move(up);
  }
}

bool PlacedFiles::flush() const {
  std::atomic<bool> ok{true};
  WorkerPool pool(static_cast<unsigned>(std::min(kFlushTasks, files_.size())));
  pool.startEach(files_.size(), [this, &ok](size_t i, unsigned) {
    if (!syncFile(files_[i])) ok = false;
  });
  pool.wait();
  // Folders only as far as the file system can: some refuse to flush a
  // folder, and a folder the install cannot open is no reason to fail it.
  for (const auto& folder : folders_) syncFolder(folder);
  // The install folder may be new as well: its parent names it.
  if (!files_.empty()) syncFolder(parentDir(root_));
  return ok;
}

}  // namespace vdh
