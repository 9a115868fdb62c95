#pragma once
// The browser-served host on Windows: the page and its bridge on a loopback
// port for any browser on this machine, as the Linux web build serves them.
// Calls arrive as one POST each; events and answers leave, in posting order, on
// one event stream; only a browser holding the token printed at start reaches
// the bridge.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/win32/random_token.h"
#include "ports/webview.h"

namespace vdh::win {

struct WinsockHostSettings {
  // The loop ends once the page's event stream has been closed this long.
  std::chrono::milliseconds pageGoneAfter{5000};
  // Where the bridge's secret comes from.
  std::optional<std::string> (*token)() = [] { return randomToken(); };
};

// Null when no loopback port can be opened or the system gives no random
// secret: start-up then fails as for any host that cannot start. The page's
// address goes to standard output, on one line, once navigation starts.
std::unique_ptr<WebView> createWinsockWebView(const WindowOptions& options,
                                              const WinsockHostSettings& settings);

// Ctrl+C, Ctrl+Break and closing the console end the running host's loop as
// closing a window would; a console close waits for the process to end, so the
// save at exit still happens.
void installConsoleStopHandler();

}  // namespace vdh::win
