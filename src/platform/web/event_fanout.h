#pragma once
// Lines of script on their way to the page's event streams, in posting order.
// Lines posted while no stream is open wait for the next one, so an answer or
// an event raised before the page has connected still arrives.

#include <chrono>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/task_queue.h"

namespace vdh {

class EventFanout {
 public:
  struct Stream;
  using StreamPtr = std::shared_ptr<Stream>;

  void post(const std::string& line);
  StreamPtr open();
  void close(const StreamPtr& s);
  // The next line for `s`; nullopt when none came within `wait` or the fanout stopped.
  std::optional<std::string> next(const StreamPtr& s, std::chrono::milliseconds wait);
  // Every stream has been closed for at least `d`, after one had been open.
  bool goneFor(std::chrono::milliseconds d) const;
  void stop();
  bool stopped() const;

 private:
  static constexpr size_t kMaxWaiting = 10000;
  mutable std::mutex mu_;
  std::list<StreamPtr> streams_;
  std::deque<std::string> waiting_;
  bool everOpened_ = false;
  bool stopped_ = false;
  std::chrono::steady_clock::time_point goneSince_;
};

// Each stream's reader is the one consumer of its queue: every task there
// hands it one line.
struct EventFanout::Stream {
  TaskQueue lines;
  std::string handed;  // the line the last task run handed over
};

}  // namespace vdh
