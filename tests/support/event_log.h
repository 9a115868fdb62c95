#pragma once
// Records page events in the order they were raised, from any thread.

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "ports/event_sink.h"
#include "ports/platform.h"

namespace vdh::test {

struct RecordedEvent {
  std::string name;
  Json args;
};

class EventLog final : public EventSink {
 public:
  void emit(const std::string& name, const Json& args) override {
    std::lock_guard lock(mu_);
    events_.push_back({name, args});
  }
  std::vector<RecordedEvent> all() const {
    std::lock_guard lock(mu_);
    return events_;
  }
  std::vector<RecordedEvent> named(const std::string& name) const {
    std::vector<RecordedEvent> out;
    for (auto& e : all()) {
      if (e.name == name) out.push_back(e);
    }
    return out;
  }
  // The first argument of every event of that name, as text.
  std::vector<std::string> texts(const std::string& name) const {
    std::vector<std::string> out;
    for (auto& e : named(name)) out.push_back(e.args.at(0).get<std::string>());
    return out;
  }
  void clear() {
    std::lock_guard lock(mu_);
    events_.clear();
  }

 private:
  mutable std::mutex mu_;
  std::vector<RecordedEvent> events_;
};

// A monotonic clock that only moves when told to.
class ManualClock final : public Clock {
 public:
  std::chrono::steady_clock::time_point monotonic() const override { return now_; }
  int64_t wallNs() const override { return 0; }
  void advance(std::chrono::milliseconds d) { now_ += d; }

 private:
  std::chrono::steady_clock::time_point now_{};
};

}  // namespace vdh::test
