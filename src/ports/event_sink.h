#pragma once
// Page events leave the core through one sink. The window's sink turns each
// into one line of script; tests record them in order.

#include <string>

#include "base/json.h"

namespace vdh {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // `args` is a JSON array; its elements are the event's arguments in order.
  // Safe from any thread; returns at once.
  virtual void emit(const std::string& name, const Json& args) = 0;
};

template <class... A>
void emitEvent(EventSink& sink, const std::string& name, A&&... args) {
  sink.emit(name, Json::array({Json(std::forward<A>(args))...}));
}

}  // namespace vdh
