/*
 * Passes tasks from posting threads to one consumer, which takes them with runNext or runPending.
 * All state is guarded by mu_, but tasks run outside it, so they may post more. running_ covers
 * the gap between taking a task and finishing it, and asleep_ tells post whether a wake-up is due.
 */
#include "base/task_queue.h"

#include <utility>

namespace vdh {

bool TaskQueue::post(Task task) {
  bool wake = false;
  {
    std::lock_guard lock(mu_);
    if (closed_) return false;
    tasks_.push_back(std::move(task));
    // Reads and clears the flag in one step, so of several posts to a sleeping consumer only the
    // first returns true.
    wake = std::exchange(asleep_, false);
  }
  posted_.notify_one();
  return wake;
}

bool TaskQueue::runNext(std::optional<std::chrono::nanoseconds> timeout) {
  Task task;
  {
    std::unique_lock lock(mu_);
    const auto ready = [this] { return closed_ || !tasks_.empty(); };
    if (timeout) {
      posted_.wait_for(lock, *timeout, ready);
    } else {
      posted_.wait(lock, ready);
    }
    if (tasks_.empty()) {
      asleep_ = true;
      return false;
    }
    task = std::move(tasks_.front());
    tasks_.pop_front();
    // Set under the same lock as the removal; otherwise waitIdle could see an empty queue while
    // the task has yet to run.
    running_ = true;
  }
  task();
  // What the task holds is released before the idle waiters hear of it.
  task = nullptr;
  bool idle = false;
  {
    std::lock_guard lock(mu_);
    running_ = false;
    idle = tasks_.empty();
  }
  if (idle) idle_.notify_all();
  return true;
}

size_t TaskQueue::runPending() {
  size_t ran = 0;
  // The last, empty batch clears running_ and sets asleep_, so the waiters notified below find the
  // queue idle.
  for (std::deque<Task> batch = takeBatch(); !batch.empty(); batch = takeBatch()) {
    for (auto& task : batch) {
      task();
      task = nullptr;
    }
    ran += batch.size();
  }
  idle_.notify_all();
  return ran;
}

std::deque<TaskQueue::Task> TaskQueue::takeBatch() {
  std::deque<Task> batch;
  std::lock_guard lock(mu_);
  batch.swap(tasks_);
  running_ = !batch.empty();
  if (batch.empty()) asleep_ = true;
  return batch;
}

void TaskQueue::waitIdle() {
  std::unique_lock lock(mu_);
  idle_.wait(lock, [this] { return tasks_.empty() && !running_; });
}

void TaskQueue::close(Close how) {
  std::deque<Task> dropped;
  {
    std::lock_guard lock(mu_);
    closed_ = true;
    if (how == Close::Discard) dropped.swap(tasks_);
  }
  posted_.notify_all();
  idle_.notify_all();
  // Dropped here, outside the lock: a task's captures may post on destruction.
}

bool TaskQueue::closed() const {
  std::lock_guard lock(mu_);
  return closed_;
}

size_t TaskQueue::pending() const {
  std::lock_guard lock(mu_);
  return tasks_.size();
}

}  // namespace vdh
