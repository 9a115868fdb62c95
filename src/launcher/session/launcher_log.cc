/*
 * Callers stamp a line and queue it under mu_; one writer thread swaps the whole queue out and
 * appends it to the rotating file with the lock released. Two running counts, lines queued and
 * lines written or dropped, let flush and lastLines wait for that thread on the shared condition
 * variable. Before open, lines gather in memory and the oldest give way.
 */
#include "launcher/session/launcher_log.h"

#include <chrono>
#include <cstdio>

namespace vdh {

namespace {

// Lines from before the file exists (launcher.ini's warnings): a launcher
// that never finds its data folder keeps only this many.
constexpr size_t kEarlyLines = 200;

std::string oneLine(std::string_view event) {
  std::string line(event);
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

}  // namespace

std::string logTimestamp(int64_t wallNs) {
  using namespace std::chrono;
  const sys_time<milliseconds> t{duration_cast<milliseconds>(nanoseconds(wallNs))};
  // Rounds down, not toward zero, so the time of day stays positive before 1970: -1 ms gives
  // 1969-12-31T23:59:59.999Z.
  const auto day = floor<days>(t);
  const year_month_day date{day};
  const hh_mm_ss<milliseconds> time{t - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                static_cast<int>(time.subseconds().count()));
  return text;
}

LauncherLog::~LauncherLog() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (writer_.joinable()) writer_.join();
}

void LauncherLog::open(const std::string& path, RotationLimits limits) {
  std::lock_guard lock(mu_);
  if (file_) return;
  file_ = std::make_unique<RotatingFile>(path, limits);
  writer_ = std::thread([this] { writeQueued(); });
}

void LauncherLog::write(std::string_view event) {
  std::string line = logTimestamp(clock_.wallNs()) + " " + oneLine(event);
  {
    std::lock_guard lock(mu_);
    queued_.push_back(std::move(line));
    ++queuedCount_;
    // A dropped line counts as written, or flush would wait forever: after 201 early lines, 200
    // stay queued and writtenCount_ is 1.
    if (!file_ && queued_.size() > kEarlyLines) {
      queued_.pop_front();
      ++writtenCount_;
    }
  }
  changed_.notify_all();
}

void LauncherLog::writeQueued() {
  std::unique_lock lock(mu_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
    // Empty here means stopping_ is set; lines still queued at shutdown are written first.
    if (queued_.empty()) return;
    std::deque<std::string> batch;
    batch.swap(queued_);
    lock.unlock();
    for (const auto& line : batch) file_->appendLine(line);
    file_->flush();
    lock.lock();
    // Raised only after the file's flush, so a waiter that sees the count finds its lines there.
    writtenCount_ += batch.size();
    changed_.notify_all();
  }
}

void LauncherLog::flush() {
  std::unique_lock lock(mu_);
  if (!file_) return;
  // Fixed now, so lines queued later by other threads don't prolong the wait.
  const uint64_t target = queuedCount_;
  changed_.wait(lock, [this, target] { return writtenCount_ >= target; });
}

std::vector<std::string> LauncherLog::lastLines(size_t n) {
  flush();
  std::unique_lock lock(mu_);
  if (!file_) return {};
  // The writer is idle once nothing is queued, and stays so while the lock is held.
  changed_.wait(lock, [this] { return queued_.empty() && writtenCount_ == queuedCount_; });
  return file_->lastLines(n);
}

}  // namespace vdh
