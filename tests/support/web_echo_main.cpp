// A loopback web host around a small test page, for browser tests of the
// bridge itself: the nine script functions bound to a bare launcher, plus
// vdhEcho(text), which raises onEcho with the text and answers with it.
#include <httplib.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "launcher/bridge/bridge.h"
#include "launcher/session/launcher.h"
#include "platform/web/webview_http.h"
#include "ports/platform.h"
#include "support/test_platform.h"

namespace {

const char* kPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>echo</title>
<script>
  window.bridgeBeforePage = typeof window.vdhEcho + "," + typeof window.vdhInit;
  window.echoed = [];
  window.onEcho = function () { window.echoed.push(Array.prototype.slice.call(arguments)); };
</script></head><body>echo</body></html>)";

}  // namespace

int main() {
  using namespace vdh;
  installStopHandlers();
  httplib::Server files;
  files.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kPage, "text/html; charset=utf-8");
  });
  int port = files.bind_to_any_port("127.0.0.1");
  std::thread served([&] { files.listen_after_bind(); });

  HttpHostSettings settings;
  if (const char* ms = std::getenv("VDH_WEB_PAGE_GONE_MS")) {
    settings.pageGoneAfter = std::chrono::milliseconds(std::atoi(ms));
  }
  auto view = createHttpWebView({}, osPlatform().createHttpServer(), settings);
  if (!view) return 1;
  Platform platform = vdh::test::testPlatform({});
  Launcher l(platform);
  PageEvents events(*view);
  l.setPage(Page(view.get(), &events));
  bindScriptFunctions(l, *view);
  view->bind("vdhEcho", [&](const std::string& seq, const std::string& args) {
    Json a = Json::parse(args, nullptr, false);
    if (!a.is_array() || a.size() != 1) return view->resolve(seq, false, "\"um argumento\"");
    events.emit("onEcho", a);
    events.emit("onNobodyListens", a);
    view->resolve(seq, true, a[0].dump());
  });
  view->navigate("http://127.0.0.1:" + std::to_string(port) + "/");
  view->run();
  view.reset();
  files.stop();
  served.join();
  return 0;
}
