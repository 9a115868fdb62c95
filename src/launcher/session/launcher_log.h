#pragma once
// launcher.log: one timestamped line per event that matters to whoever helps
// a player (start, stages, failed requests, replaced files, refusals, Play).
// Callers only queue a line; a thread of its own writes it, so no download or
// check waits on the disk.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/rotating_file.h"
#include "ports/platform.h"

namespace vdh {

class LauncherLog {
 public:
  explicit LauncherLog(const Clock& clock) : clock_(clock) {}
  ~LauncherLog();
  LauncherLog(const LauncherLog&) = delete;
  LauncherLog& operator=(const LauncherLog&) = delete;

  // Starts writing to `path`, first the lines written before there was a file.
  void open(const std::string& path, RotationLimits limits = {});
  // One event; line breaks inside it become spaces.
  void write(std::string_view event);
  // Returns once every line written before is in the file.
  void flush();
  // The last `n` lines in the file, oldest first.
  std::vector<std::string> lastLines(size_t n);

 private:
  void writeQueued();

  const Clock& clock_;
  std::mutex mu_;
  std::condition_variable changed_;
  std::deque<std::string> queued_;
  uint64_t queuedCount_ = 0;
  uint64_t writtenCount_ = 0;
  bool stopping_ = false;
  std::unique_ptr<RotatingFile> file_;  // touched by the writer, or under mu_ when it is idle
  std::thread writer_;
};

// "2026-01-31T12:34:56.789Z" for `wallNs` nanoseconds since 1970 (UTC).
std::string logTimestamp(int64_t wallNs);

}  // namespace vdh
