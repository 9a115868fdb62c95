/*
 * Runs queued tasks on a fixed set of threads, with one mutex guarding the queue, the count of
 * unfinished tasks and the stop flag. Submitting raises the count and wakes one thread; the thread
 * that ends the last task wakes the waiters. A range of indices becomes one task per thread, all
 * drawing from a shared counter.
 */
#include "base/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

namespace vdh {

namespace {

// One call of startEach, shared by the loops that draw its indices.
struct IndexRange {
  size_t count;
  WorkerPool::IndexTask each;
  CancelPtr cancel;
  std::atomic<size_t> next{0};

  void drawUntilDone(unsigned slot) {
    while (!cancel || !cancel->cancelled()) {
      // Each fetch yields a different index and the counter publishes no other data, so relaxed
      // order is enough.
      const size_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= count) return;
      each(i, slot);
    }
  }
};

}  // namespace

WorkerPool::WorkerPool(unsigned threads) {
  threads = std::max(threads, 1u);
  threads_.reserve(threads);
  for (unsigned t = 0; t < threads; ++t) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  submitted_.notify_all();
  for (auto& t : threads_) t.join();
}

void WorkerPool::submit(Task task) {
  {
    std::lock_guard lock(mu_);
    tasks_.push_back(std::move(task));
    ++unfinished_;
  }
  submitted_.notify_one();
}

void WorkerPool::startEach(size_t count, IndexTask each, CancelPtr cancel) {
  auto range = std::make_shared<IndexRange>();
  range->count = count;
  range->each = std::move(each);
  range->cancel = std::move(cancel);
  for (unsigned slot = 0; slot < size(); ++slot) {
    submit([range, slot] { range->drawUntilDone(slot); });
  }
}

void WorkerPool::wait() {
  std::unique_lock lock(mu_);
  ended_.wait(lock, [this] { return unfinished_ == 0; });
}

bool WorkerPool::waitFor(std::chrono::nanoseconds timeout) {
  std::unique_lock lock(mu_);
  return ended_.wait_for(lock, timeout, [this] { return unfinished_ == 0; });
}

void WorkerPool::work() {
  std::unique_lock lock(mu_);
  for (;;) {
    submitted_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    // A stopping thread leaves only once the queue is empty, so queued tasks still run.
    if (tasks_.empty()) return;
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    // Frees what the task captured before it counts as ended, and outside the lock.
    task = nullptr;
    lock.lock();
    if (--unfinished_ == 0) ended_.notify_all();
  }
}

}  // namespace vdh
