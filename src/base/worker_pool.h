#pragma once
// A fixed set of threads that run submitted tasks, or one function over a
// range of indices, and are joined when the pool goes.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "base/cancel.h"

namespace vdh {

class WorkerPool {
 public:
  using Task = std::function<void()>;
  // Called with the index and the slot (below size()) of the range's loop that
  // runs it: a range's slot runs one index at a time, so it may keep state
  // from one index to the next.
  using IndexTask = std::function<void(size_t index, unsigned slot)>;

  // Starts `threads` threads, at least one.
  explicit WorkerPool(unsigned threads);
  // Runs the tasks submitted so far, then joins every thread.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  unsigned size() const { return static_cast<unsigned>(threads_.size()); }

  // Runs `task` on the first thread free; tasks start in submission order.
  void submit(Task task);
  // Calls `each` once for every index in [0, count), in rising order of start,
  // on every thread at once; returns at once (wait() tells when it is done).
  // Once `cancel` (optional) is cancelled, no further index starts.
  void startEach(size_t count, IndexTask each, CancelPtr cancel = nullptr);

  // Waits until every task submitted so far has ended.
  void wait();
  // The same, at most `timeout`; true when every task had ended.
  bool waitFor(std::chrono::nanoseconds timeout);

 private:
  void work();

  std::mutex mu_;
  std::condition_variable submitted_;
  std::condition_variable ended_;
  std::deque<Task> tasks_;
  size_t unfinished_ = 0;  // submitted, not ended yet
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace vdh
