#pragma once
// Gathers a transfer's small deliveries into large buffers and passes each
// full buffer down a pipeline of two threads: one writes it with one call,
// the next hands the written bytes to a follower (a digest).
//
// The receiving thread then only copies bytes, while writing and hashing run
// beside it and beside each other: a large download takes as long as the
// slowest of the three, not their sum. Memory stays at most `buffers` times
// `bufferSize`; the receiving thread waits only when every buffer is in use.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/io_block.h"
#include "base/stream_copy.h"

namespace vdh {

// Sees every written byte once, in order, on a thread of the writer. May be
// empty: the writer then only gathers and writes.
using Follower = std::function<void(const char* data, size_t n)>;

// Buffers small enough to still sit in the processor's cache when the writer
// copies them into the file (with 1 MiB buffers that copy ran at half speed),
// and large enough that handing them from thread to thread stays rare (with
// 64 KiB ones a 1 GiB download made 110,000 waits and wakes, with these 14,000).
struct GatherSizes {
  size_t bufferSize = size_t{1} << 18;
  size_t buffers = 8;
  // Lets the writer take a partly filled buffer once it has waited a moment
  // (kQuietWrite) for a full one: the bytes of a transfer that goes quiet are
  // then in the file, not here, while a steady one is still written in whole
  // buffers.
  bool eager = false;
};

class GatherWriter {
 public:
  static constexpr std::chrono::milliseconds kQuietWrite{20};

  GatherWriter(Writer write, Follower follow, GatherSizes sizes = {});
  // Stops both threads; bytes not written yet are dropped.
  ~GatherWriter();
  GatherWriter(const GatherWriter&) = delete;
  GatherWriter& operator=(const GatherWriter&) = delete;

  // Takes a copy of the bytes, passing on each buffer that fills. Once a write
  // was refused, this call or the next returns its error, and nothing after
  // that write is written or followed.
  Error add(const char* data, size_t n);
  // Writes what is gathered and waits until every byte taken is written and
  // followed; the error of a refused write, if any.
  Error flush();

  // Bytes handed to successful writes.
  uint64_t written() const;

 private:
  struct Buffer {
    IoBlock data;
    size_t n = 0;
  };

  Error addEagerly(const char* data, size_t n);
  // Copies what fits of the delivery into the current buffer, advancing past it.
  void gather(const char*& data, size_t& n);
  // Queues the full buffer for the writer, starting the threads the first time.
  void pass();
  // Under the lock: queues the gathered bytes, if any.
  void queueCurrent();
  void startThreads();
  Buffer takeFreeBuffer(std::unique_lock<std::mutex>& lock);
  // The next buffer of `queue` once there is one; nothing once stopping.
  std::optional<Buffer> nextQueued(std::unique_lock<std::mutex>& lock, std::deque<Buffer>& queue,
                                   std::condition_variable& cv);
  // Runs `work` without the lock, with `busy` set meanwhile.
  template <class F>
  void unlocked(std::unique_lock<std::mutex>& lock, bool& busy, F&& work);
  // The writer's next buffer, taking the gathered bytes when eager and quiet.
  std::optional<Buffer> nextToWrite(std::unique_lock<std::mutex>& lock);
  // After a buffer moved on: wakes `next`'s thread, if any, and add or flush.
  void notifyUnlocked(std::unique_lock<std::mutex>& lock, std::condition_variable* next);
  void writeQueued();
  void followQueued();
  void writeAndFollowHere();
  Error failure() const;

  Writer write_;
  Follower follow_;
  GatherSizes sizes_;
  // The receiving thread's own; under mu_ when eager, as the writer takes it too.
  Buffer current_;
  size_t used_ = 0;
  bool copying_ = false;  // eager: the receiving thread is filling current_

  mutable std::mutex mu_;
  // One per kind of waiter, so that each change wakes only the thread it
  // concerns: a single one woke all three for every buffer.
  std::condition_variable toWriteCv_;   // the writer: a buffer to write
  std::condition_variable toFollowCv_;  // the follower: a buffer to follow
  std::condition_variable settledCv_;   // add and flush: a free buffer, or all done
  std::deque<Buffer> toWrite_;
  std::deque<Buffer> toFollow_;
  std::vector<Buffer> free_;
  size_t allocated_ = 0;
  bool writing_ = false;    // the writer thread holds a buffer
  bool following_ = false;  // the follower thread holds a buffer
  bool stopping_ = false;
  uint64_t written_ = 0;
  Error error_;
  std::thread writer_;
  std::thread follower_;
};

}  // namespace vdh
