#pragma once
// The page's events on their way to the page, with the ones that tell what
// happened (stages, ends, refusals, install phases) also written to the log;
// progress counts go through unlogged.

#include <mutex>
#include <string>

#include "launcher/session/launcher_log.h"
#include "ports/event_sink.h"

namespace vdh {

class LoggedEvents final : public EventSink {
 public:
  // `page` may be null (no window): the events are then only logged.
  LoggedEvents(EventSink* page, LauncherLog& log) : page_(page), log_(log) {}
  void emit(const std::string& name, const Json& args) override;

 private:
  void logEvent(const std::string& name, const Json& args);

  EventSink* page_;
  LauncherLog& log_;
  std::mutex mu_;
  std::string installPhase_;  // the last phase logged: each is logged once as it begins
};

}  // namespace vdh
