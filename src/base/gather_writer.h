#pragma once
// Gathers a transfer's small deliveries into large buffers, writes each buffer
// with one call on the caller's thread and passes it, once written, to a
// follower (a digest) on a second thread through a bounded ring of buffers.
//
// The receiving thread then pays one write call per buffer instead of one per
// delivery, and never waits for the follower unless every buffer of the ring
// is still queued for it: memory stays at most `buffers` times `bufferSize`.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/error.h"
#include "base/stream_copy.h"

namespace vdh {

// Sees every written byte once, in order, on the writer's second thread. May
// be empty: the writer then only gathers and writes.
using Follower = std::function<void(const char* data, size_t n)>;

struct GatherSizes {
  size_t bufferSize = size_t{1} << 20;
  size_t buffers = 4;
};

class GatherWriter {
 public:
  GatherWriter(Writer write, Follower follow, GatherSizes sizes = {});
  // Waits for the follower; bytes still gathered are dropped, not written.
  ~GatherWriter();
  GatherWriter(const GatherWriter&) = delete;
  GatherWriter& operator=(const GatherWriter&) = delete;

  // Takes a copy of the bytes, writing each buffer that fills. After a failed
  // write every call returns that write's error and writes nothing more.
  Error add(const char* data, size_t n);
  // Writes what is gathered and waits until the follower has seen every byte
  // written so far.
  Error flush();

  // Bytes handed to successful writes.
  uint64_t written() const { return written_; }
  // Bytes taken by add() and not written yet.
  size_t gathered() const { return used_; }

 private:
  struct Buffer {
    std::unique_ptr<char[]> data;
    size_t n = 0;
  };

  Error writeCurrent(bool followHere);
  Buffer takeFreeBuffer();
  void handToFollower(Buffer b);
  void waitForFollower();
  void follow();

  Writer write_;
  Follower follow_;
  GatherSizes sizes_;
  Buffer current_;
  size_t used_ = 0;
  uint64_t written_ = 0;
  Error error_;

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Buffer> queued_;  // written, waiting for the follower
  std::vector<Buffer> free_;   // seen by the follower, ready to fill again
  size_t allocated_ = 0;
  bool following_ = false;  // the follower is busy with a buffer taken off the queue
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace vdh
