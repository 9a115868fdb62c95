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
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "base/error.h"
#include "base/io_block.h"
#include "base/stream_copy.h"
#include "base/task_queue.h"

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
    char* data = nullptr;  // one of blocks_
    size_t n = 0;
  };

  Error addEagerly(const char* data, size_t n);
  // Copies what fits of the delivery into the current buffer, advancing past it.
  void gather(const char*& data, size_t& n);
  // Queues the full buffer for the writer, starting the threads the first time.
  void pass();
  // Queues the gathered bytes, if any, for the writer; under the lock when eager.
  void queueCurrent();
  void startThreads();
  Buffer takeFreeBuffer(std::unique_lock<std::mutex>& lock);
  // The writer thread: runs the queued writes and, when eager, queues the
  // gathered bytes once the transfer goes quiet.
  void writeQueued();
  // Tasks of the writer and of the follower thread, one per buffer.
  void writeBuffer(Buffer b);
  void followBuffer(Buffer b);
  // Gives the buffer back to the ring, waking add.
  void release(Buffer b);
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
  std::condition_variable freed_;  // add: a buffer is back in the ring
  std::vector<IoBlock> blocks_;    // every buffer made, at most sizes_.buffers
  std::vector<char*> free_;
  uint64_t written_ = 0;
  // Set under mu_; once the threads run, only by the writer thread.
  Error error_;
  TaskQueue toWrite_;
  TaskQueue toFollow_;
  std::thread writer_;
  std::thread follower_;
};

}  // namespace vdh
