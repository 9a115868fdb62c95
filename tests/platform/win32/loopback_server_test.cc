/*
 * Serves scripted pages from a LoopbackServer on a second thread and reads them back through the
 * WinHTTP client, comparing outcome, status, body and headers. listen() runs first because its
 * port goes into the request addresses. serve() then occupies the second thread until stop() lets
 * it be joined.
 */
#include "ports/loopback_server.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/win32/http_winhttp.h"
#include "ports/http.h"

namespace vdh {
namespace {

struct Collect : HttpSink {
  int status = 0;
  Headers headers;
  std::string body;
  bool onResponse(int s, const Headers& h) override {
    status = s;
    headers = h;
    return true;
  }
  bool onBody(const char* d, size_t n) override {
    // Appended, so that a body delivered in several pieces still compares whole.
    body.append(d, n);
    return true;
  }
};

// The page server as the window reaches it: over loopback, through WinHTTP.
TEST(LoopbackServerWinsock, AnswersThroughTheHandlerUntilStopped) {
  LoopbackServer server;
  auto port = server.listen();
  ASSERT_TRUE(port.ok()) << port.error.text;
  std::thread serving([&] {
    server.serve([](const std::string& path) {
      UiResponse r;
      r.policy = "default-src 'self'";
      if (path == "/sub/index.html") {
        // An absolute path: Wine's WinHTTP resolves "./" wrongly ("/s").
        r.status = 301;
        r.location = "/sub/";
      } else if (path == "/sub/" || path == "/caf\xC3\xA9") {
        // The handler gets the path decoded and without its query: "/caf%C3%A9?v=1" has to match
        // these UTF-8 bytes to be answered with 200.
        r.contentType = "text/html; charset=utf-8";
        r.body = path == "/sub/" ? "sub" : "acentuado";
      } else {
        r.status = 404;
        r.body = "404 page not found";
      }
      return r;
    });
  });
  auto client = newHttpClient({});
  const std::string base = "http://127.0.0.1:" + std::to_string(port.value);
  struct Case {
    std::string path;
    int status;
    std::string body;
  };
  // The first case expects 200 and not 301, because the client follows the redirect and the sink
  // ends up with the body of "/sub/".
  const Case cases[] = {
      {"/sub/index.html", 200, "sub"},
      {"/caf%C3%A9?v=1", 200, "acentuado"},
      {"/falta.js", 404, "404 page not found"},
  };
  for (const auto& c : cases) {
    Collect sink;
    HttpRequest req;
    req.url = base + c.path;
    HttpResult r = client->get(req, sink);
    EXPECT_EQ(r.outcome, HttpResult::Outcome::Complete) << c.path << " " << r.error;
    EXPECT_EQ(sink.status, c.status) << c.path;
    EXPECT_EQ(sink.body, c.body) << c.path;
    if (c.status == 200) {
      EXPECT_EQ(headerValue(sink.headers, "Content-Type"), "text/html; charset=utf-8");
    }
    EXPECT_EQ(headerValue(sink.headers, "Content-Security-Policy"), "default-src 'self'") << c.path;
  }
  // Before the join, which would otherwise wait for a serve() that nobody ends.
  server.stop();
  serving.join();
}

}  // namespace
}  // namespace vdh
