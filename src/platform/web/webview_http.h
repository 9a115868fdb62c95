#pragma once
// A web-view host without a window, for Linux and Windows alike: the page and
// its bridge are served on a loopback port so that any browser on this machine
// can show them. Calls arrive as one POST each; events and answers leave, in
// posting order, on one event stream. Only a browser that knows the token
// printed at start and addresses the loopback port by its own address reaches
// the bridge.

#include <chrono>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "platform/web/web_host_os.h"
#include "ports/http_server.h"
#include "ports/webview.h"

namespace vdh {

struct HttpHostSettings {
  // The loop ends once the page's event stream has been closed this long.
  std::chrono::milliseconds pageGoneAfter{5000};
  // Where the page's address is printed, on one line, once navigation starts.
  std::ostream* addressOut = nullptr;  // null: standard output
  // Where the bridge's secret comes from.
  std::optional<std::string> (*token)() = hostSecret;
};

// The host, serving on `server`. Null when no loopback port can be opened or
// the system gives no secret: start-up then fails as for any host that cannot
// start.
std::unique_ptr<WebView> createHttpWebView(const WindowOptions& options,
                                           std::unique_ptr<HttpServer> server,
                                           const HttpHostSettings& settings);

}  // namespace vdh
