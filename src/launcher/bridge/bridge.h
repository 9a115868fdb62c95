#pragma once
// The bridge between the page and the native side: the nine script functions
// and the ones added after them (vdhDiagnostico, the settings panel's) with their call contract,
// page events, and the operations whose native side lives here (vdhInit,
// vdhStatus, vdhOpen).

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "ports/desktop.h"
#include "ports/event_sink.h"
#include "ports/webview.h"

namespace vdh {

class Launcher;

// Binds the nine script functions in their fixed order, then the added ones;
// each feature gets its share of `l`, made here once.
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

// How a call of the script function `name` is decoded before anything runs:
// its arguments as the function declares them, or the rejection text the page
// receives in `why`.
std::optional<std::vector<Json>> decodeCall(const std::string& name, const std::string& argsJson,
                                            std::string& why);

Json jsInit(const Launcher& l);
Json status(const Launcher& l);
Error openURL(Desktop& desktop, const std::string& address);

}  // namespace vdh
