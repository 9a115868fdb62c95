#include "base/task_queue.h"

#include <utility>

namespace vdh {

bool TaskQueue::post(Task task) {
  bool wake = false;
  {
    std::lock_guard lock(mu_);
    if (closed_) return false;
    tasks_.push_back(std::move(task));
    wake = std::exchange(asleep_, false);
  }
  posted_.notify_one();
  return wake;
}

bool TaskQueue::runNext(std::optional<std::chrono::nanoseconds> timeout) {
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
  Task task = std::move(tasks_.front());
  tasks_.pop_front();
  running_ = true;
  lock.unlock();
  task();
  // What the task holds is released before the idle waiters hear of it.
  task = nullptr;
  lock.lock();
  finishRunning(lock);
  return true;
}

size_t TaskQueue::runPending() {
  size_t ran = 0;
  std::unique_lock lock(mu_);
  for (;;) {
    std::deque<Task> batch;
    batch.swap(tasks_);
    if (batch.empty()) {
      asleep_ = true;
      return ran;
    }
    running_ = true;
    lock.unlock();
    for (auto& task : batch) {
      task();
      task = nullptr;
    }
    ran += batch.size();
    lock.lock();
    finishRunning(lock);
  }
}

void TaskQueue::finishRunning(std::unique_lock<std::mutex>& lock) {
  running_ = false;
  if (!tasks_.empty()) return;
  lock.unlock();
  idle_.notify_all();
  lock.lock();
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
