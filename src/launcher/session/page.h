#pragma once
// The page the launcher shows: where its events go and the window that shows
// it. Either may be missing (tests, a start-up that failed): what would reach
// it then goes nowhere.

#include <string>
#include <utility>

#include "ports/event_sink.h"
#include "ports/webview.h"

namespace vdh {

class Page {
 public:
  Page() = default;
  Page(WebView* window, EventSink* events) : window_(window), events_(events) {}

  template <class... A>
  void emit(const std::string& name, A&&... args) const {
    if (events_) emitEvent(*events_, name, std::forward<A>(args)...);
  }

  // Asks the window's message loop to end; safe from any thread.
  void closeWindow() const {
    if (WebView* w = window_) w->dispatch([w] { w->terminate(); });
  }

  WebView* window() const { return window_; }

 private:
  WebView* window_ = nullptr;
  EventSink* events_ = nullptr;
};

}  // namespace vdh
