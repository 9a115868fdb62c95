#pragma once
// Reads a file that another thread is still appending to: a read past the
// bytes published so far waits until they are, or until no more will come.
//
// The writer publishes after every write, so that check is one atomic store
// and, only while the reader is waiting, one wake-up.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "base/in_file.h"

namespace vdh {

class TailFile {
 public:
  explicit TailFile(std::string path) : path_(std::move(path)) {}
  TailFile(const TailFile&) = delete;
  TailFile& operator=(const TailFile&) = delete;

  // Writer: the file now holds `length` valid bytes.
  void publish(uint64_t length);
  // Writer: nothing more will be published; reads drain what was.
  void end();
  // Either side: every read from now on returns 0 at once.
  void stop();

  // Reader: up to `n` bytes at `offset`, waiting for them to be published;
  // 0 once they never will be, after `stop`, or when the file cannot be read.
  size_t readSome(uint64_t offset, char* buf, size_t n);
  // Reader: lets the file go, so that the writer may rename, cut or remove it
  // (Windows refuses that while a handle is open). Reads then return 0.
  void close();

 private:
  // The length that may be read from `offset` on, after waiting; 0 for none.
  uint64_t waitFor(uint64_t offset);

  const std::string path_;
  InFile file_;
  bool opened_ = false;
  bool closed_ = false;
  std::atomic<uint64_t> published_{0};
  std::atomic<bool> waiting_{false};
  std::atomic<bool> ended_{false};
  std::atomic<bool> stopped_{false};
  std::mutex mu_;
  std::condition_variable cv_;
};

}  // namespace vdh
