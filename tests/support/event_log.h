#pragma once
// Records page events in the order they were raised, from any thread, with the
// moment each was raised.

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ports/event_sink.h"
#include "ports/platform.h"

namespace vdh::test {

struct RecordedEvent {
  std::string name;
  Json args;
  std::chrono::steady_clock::time_point at;
  // The name, a space and the JSON array of the arguments, as ev() writes one.
  std::string line() const { return name + " " + args.dump(); }
};

class EventLog final : public EventSink {
 public:
  void emit(const std::string& name, const Json& args) override {
    {
      std::lock_guard lock(mu_);
      events_.push_back({name, args, std::chrono::steady_clock::now()});
    }
    if (onEvent) onEvent(name, args);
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
  // Every event as its line.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (auto& e : all()) out.push_back(e.line());
    return out;
  }
  // The lines of the events of that name.
  std::vector<std::string> lines(const std::string& name) const {
    std::vector<std::string> out;
    for (auto& e : named(name)) out.push_back(e.line());
    return out;
  }
  void clear() {
    std::lock_guard lock(mu_);
    events_.clear();
  }

  // Runs on the raising thread after each event is recorded; set it before
  // the work that raises them starts.
  std::function<void(const std::string& name, const Json& args)> onEvent;

 private:
  mutable std::mutex mu_;
  std::vector<RecordedEvent> events_;
};

// One event as EventLog::lines() writes it.
template <class... A>
std::string ev(const std::string& name, A&&... args) {
  return name + " " + Json::array({Json(std::forward<A>(args))...}).dump();
}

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
