#pragma once
// Tasks posted from any thread, run in posting order by one consumer: a thread
// that waits for them, or a UI loop that the system wakes when a task arrives.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace vdh {

class TaskQueue {
 public:
  using Task = std::function<void()>;

  enum class Close {
    Drain,    // tasks posted before still run; the consumer then finds the queue ended
    Discard,  // tasks not started yet are dropped; the one running ends normally
  };

  // Adds `task`; once the queue is closed it is dropped. True when the consumer
  // must be woken: it last found the queue empty and nothing has woken it since.
  // A UI loop posts its one wake-up message only then.
  bool post(Task task);

  // Consumer: waits for the next task, at most `timeout` (without one, until a
  // task arrives or the queue closes), and runs it. False when none came in
  // time or the queue is closed with nothing left to run.
  bool runNext(std::optional<std::chrono::nanoseconds> timeout = std::nullopt);
  // Consumer: runs every pending task, including those posted meanwhile, until
  // the queue is empty, taking them a batch at a time; the number run.
  size_t runPending();

  // Returns once no task is pending and none is running: every task posted
  // before has run, or was dropped by Close::Discard.
  void waitIdle();

  void close(Close how);
  bool closed() const;
  // Tasks posted and not started yet.
  size_t pending() const;

 private:
  // Every pending task, marking them running; none marks the consumer asleep.
  std::deque<Task> takeBatch();

  mutable std::mutex mu_;
  std::condition_variable posted_;
  std::condition_variable idle_;
  std::deque<Task> tasks_;
  bool running_ = false;
  bool asleep_ = true;  // the consumer found the queue empty last time it looked
  bool closed_ = false;
};

}  // namespace vdh
