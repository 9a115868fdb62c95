#pragma once
// The bridge between the page and the native side: the nine script functions
// with their call contract, page events, and the three operations whose
// native side lives here (vdhInit, vdhStatus, vdhOpen).

#include <string>

#include "base/error.h"
#include "ports/event_sink.h"
#include "ports/webview.h"

namespace vdh {

struct Launcher;

// Binds the nine script functions in their fixed order.
void bindScriptFunctions(Launcher& l, WebView& w);

// Page events through the window: each becomes one line of script posted to the UI thread.
class PageEvents : public EventSink {
 public:
  explicit PageEvents(WebView& w) : w_(w) {}
  void emit(const std::string& name, const Json& args) override;
  static std::string script(const std::string& name, const Json& args);

 private:
  WebView& w_;
};

Json jsInit(Launcher& l);
Json status(Launcher& l);
Error openURL(Launcher& l, const std::string& address);

}  // namespace vdh
