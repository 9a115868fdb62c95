#include "platform/web/event_fanout.h"

#include <algorithm>

namespace vdh {

void EventFanout::post(const std::string& line) {
  {
    std::lock_guard lock(mu_);
    if (streams_.empty()) {
      waiting_.push_back(line);
      if (waiting_.size() > kMaxWaiting) waiting_.pop_front();
    }
    for (auto& s : streams_) s->lines.push_back(line);
  }
  cv_.notify_all();
}

EventFanout::StreamPtr EventFanout::open() {
  auto s = std::make_shared<Stream>();
  std::lock_guard lock(mu_);
  s->lines.swap(waiting_);
  streams_.push_back(s);
  everOpened_ = true;
  return s;
}

void EventFanout::close(const StreamPtr& s) {
  std::lock_guard lock(mu_);
  auto it = std::find(streams_.begin(), streams_.end(), s);
  if (it == streams_.end()) return;
  streams_.erase(it);
  if (streams_.empty()) goneSince_ = std::chrono::steady_clock::now();
}

std::optional<std::string> EventFanout::next(const StreamPtr& s, std::chrono::milliseconds wait) {
  std::unique_lock lock(mu_);
  cv_.wait_for(lock, wait, [&] { return stopped_ || !s->lines.empty(); });
  if (stopped_ || s->lines.empty()) return std::nullopt;
  std::string line = std::move(s->lines.front());
  s->lines.pop_front();
  return line;
}

bool EventFanout::goneFor(std::chrono::milliseconds d) const {
  std::lock_guard lock(mu_);
  return everOpened_ && streams_.empty() && std::chrono::steady_clock::now() - goneSince_ >= d;
}

void EventFanout::stop() {
  {
    std::lock_guard lock(mu_);
    stopped_ = true;
  }
  cv_.notify_all();
}

bool EventFanout::stopped() const {
  std::lock_guard lock(mu_);
  return stopped_;
}

}  // namespace vdh
