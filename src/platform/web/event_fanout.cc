/*
 * Delivers each posted line to all open streams, through a task queue per stream. A reader calling
 * next runs one task, which leaves its line in `handed` for next to return. Lines posted while no
 * stream is open go to the next one opened. One mutex guards the stream list, the backlog and the
 * flags.
 */
#include "platform/web/event_fanout.h"

#include <algorithm>

namespace vdh {

namespace {

void hand(EventFanout::Stream& s, std::string line) {
  s.lines.post([&s, line = std::move(line)] { s.handed = line; });
}

}  // namespace

void EventFanout::post(const std::string& line) {
  // Under the lock, so that every stream sees the lines in one order.
  std::lock_guard lock(mu_);
  if (streams_.empty()) {
    waiting_.push_back(line);
    // The oldest line gives way when the backlog is full: the 10001st pushes out the first.
    if (waiting_.size() > kMaxWaiting) waiting_.pop_front();
  }
  for (auto& s : streams_) hand(*s, line);
}

EventFanout::StreamPtr EventFanout::open() {
  auto s = std::make_shared<Stream>();
  std::lock_guard lock(mu_);
  for (auto& line : waiting_) hand(*s, std::move(line));
  waiting_.clear();
  // A stream opened after stop() starts closed, so its reader ends at once.
  if (stopped_) s->lines.close(TaskQueue::Close::Discard);
  streams_.push_back(s);
  everOpened_ = true;
  return s;
}

void EventFanout::close(const StreamPtr& s) {
  std::lock_guard lock(mu_);
  auto it = std::find(streams_.begin(), streams_.end(), s);
  // Closing a stream twice leaves goneSince_ unchanged.
  if (it == streams_.end()) return;
  streams_.erase(it);
  if (streams_.empty()) goneSince_ = std::chrono::steady_clock::now();
}

std::optional<std::string> EventFanout::next(const StreamPtr& s, std::chrono::milliseconds wait) {
  // The wait happens without holding mu_, so post can still deliver meanwhile.
  if (!s->lines.runNext(wait) || stopped()) return std::nullopt;
  return std::move(s->handed);
}

bool EventFanout::goneFor(std::chrono::milliseconds d) const {
  std::lock_guard lock(mu_);
  return everOpened_ && streams_.empty() && std::chrono::steady_clock::now() - goneSince_ >= d;
}

void EventFanout::stop() {
  std::lock_guard lock(mu_);
  stopped_ = true;
  for (auto& s : streams_) s->lines.close(TaskQueue::Close::Discard);
}

bool EventFanout::stopped() const {
  std::lock_guard lock(mu_);
  return stopped_;
}

}  // namespace vdh
