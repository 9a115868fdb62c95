#pragma once
// A web-view host without a window: the page and its bridge are served on a
// loopback port so that any browser on this machine can show them. Calls
// arrive as one POST each; events and answers leave, in posting order, on
// one event stream. Only a browser that knows the token printed at start and
// addresses the loopback port by its own address reaches the bridge.

#include <chrono>
#include <iosfwd>
#include <memory>

#include "ports/webview.h"

namespace vdh {

struct HttpHostSettings {
  // The loop ends once the page's event stream has been closed this long.
  std::chrono::milliseconds pageGoneAfter{5000};
  // Where the page's address is printed, on one line, once navigation starts.
  std::ostream* addressOut = nullptr;  // null: standard output
};

// Null when no loopback port can be opened.
std::unique_ptr<WebView> createHttpWebView(const WindowOptions& options,
                                           const HttpHostSettings& settings);

// SIGTERM and SIGINT end the loop of the running host as closing a window would.
void installStopSignals();

}  // namespace vdh
