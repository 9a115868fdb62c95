// The loopback HTTP server of this system (httplib on Linux, Winsock on
// Windows under wine) as the window and the browser reach it: through the
// system's HTTP client.

#include "ports/http_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <regex>
#include <thread>

#include "base/embedded_files.h"
#include "launcher/startup/embedded_page.h"
#include "ports/http.h"
#include "ports/platform.h"
#include "support/http_recorder.h"

namespace vdh {
namespace {

using namespace std::chrono_literals;

using Collect = test::HttpRecorder;

class LoopbackServer : public ::testing::Test {
 protected:
  ~LoopbackServer() override { stop(); }

  void serve(HttpServer::Handler handler) {
    auto port = server->listen();
    ASSERT_TRUE(port.ok()) << port.error.text;
    base = "http://127.0.0.1:" + std::to_string(port.value);
    serving = std::thread([this, handler] { server->serve(handler); });
  }
  void stop() {
    server->stop();
    if (serving.joinable()) serving.join();
  }

  Collect get(const std::string& path, HttpResult* result = nullptr) {
    Collect sink;
    HttpRequest req;
    req.url = base + path;
    HttpResult r = client->get(req, sink);
    if (result) *result = r;
    return sink;
  }

  std::unique_ptr<HttpServer> server = osPlatform().createHttpServer();
  std::thread serving;
  std::string base;
  std::unique_ptr<HttpClient> client =
      osPlatform().createHttp({std::chrono::seconds(2), std::chrono::seconds(5)});
};

// The page as the window gets it from the launcher's page server: every answer
// carries the own-origin policy, and the page with its fonts needs nothing from
// any other origin.
class PageServer : public LoopbackServer {
 protected:
  PageServer() {
    serve(pageHandler([](const std::string& p) {
      UiResponse r = routeUi(embeddedUi(), p);
      r.policy = pagePolicy("https://q4.example");
      return r;
    }));
  }
};

TEST_F(PageServer, EveryAnswerCarriesTheOwnOriginPolicy) {
  for (const char* path : {"/", "/logo.webp", "/fonts/EBGaramond12-Regular.otf", "/falta.js"}) {
    Collect r = get(path);
    EXPECT_NE(r.status, 0) << path;
    EXPECT_EQ(headerValue(r.headers, "Content-Security-Policy"), pagePolicy("https://q4.example"))
        << path;
  }
  EXPECT_EQ(headerValue(get("/fonts/LinLibertine_RB.otf").headers, "Content-Type"), "font/otf");
}

TEST_F(PageServer, ThePageAndItsFontsComeFromItsOwnOrigin) {
  Collect page = get("/");
  ASSERT_EQ(page.status, 200);
  // Addresses in attributes and style sheets: none may name another origin.
  std::regex address(R"re((?:href|src)\s*=\s*["']?([^"' >]+)|url\(\s*["']?([^"')]+))re");
  int fonts = 0;
  for (std::sregex_iterator it(page.body.begin(), page.body.end(), address), end; it != end; ++it) {
    std::string target = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
    EXPECT_EQ(target.find("//"), std::string::npos) << target;
    if (target.rfind("fonts/", 0) == 0) {
      ++fonts;
      EXPECT_EQ(get("/" + target).status, 200) << target;
    }
  }
  EXPECT_EQ(fonts, 4);
}

TEST_F(LoopbackServer, AnswersThroughTheHandlerUntilStopped) {
  serve(pageHandler([](const std::string& path) {
    UiResponse r;
    r.policy = "default-src 'self'";
    if (path == "/sub/index.html") {
      // An absolute path: Wine's WinHTTP resolves "./" wrongly ("/s").
      r.status = 301;
      r.location = "/sub/";
    } else if (path == "/sub/" || path == "/caf\xC3\xA9") {
      r.contentType = "text/html; charset=utf-8";
      r.body = path == "/sub/" ? "sub" : "acentuado";
    } else {
      r.status = 404;
      r.body = "404 page not found";
    }
    return r;
  }));
  struct Case {
    std::string path;
    int status;
    std::string body;
  };
  const Case cases[] = {
      {"/sub/index.html", 200, "sub"},
      {"/caf%C3%A9?v=1", 200, "acentuado"},
      {"/falta.js", 404, "404 page not found"},
  };
  for (const auto& c : cases) {
    HttpResult r;
    Collect sink = get(c.path, &r);
    EXPECT_EQ(r.outcome, HttpResult::Outcome::Complete) << c.path << " " << r.error;
    EXPECT_EQ(sink.status, c.status) << c.path;
    EXPECT_EQ(sink.body, c.body) << c.path;
    if (c.status == 200) {
      EXPECT_EQ(headerValue(sink.headers, "Content-Type"), "text/html; charset=utf-8");
    }
    EXPECT_EQ(headerValue(sink.headers, "Content-Security-Policy"), "default-src 'self'") << c.path;
  }
  client.reset();  // its kept-alive connection would hold httplib's stop
  stop();
}

// What the browser-served host relies on: the request as sent, and a reply
// that streams until the server stops.
TEST_F(LoopbackServer, HandsOverTheRequestAndStreamsUntilStopped) {
  std::atomic<int> pieces{0};
  std::atomic<bool> done{false};
  std::mutex mu;
  ServerRequest seen;
  serve([&](const ServerRequest& req) {
    ServerReply r;
    if (req.path != "/stream") {
      std::lock_guard lock(mu);
      seen = req;
      r.headers = {{"Content-Type", "text/plain"}, {"X-Vdh", "sim"}};
      r.body = "ok";
      return r;
    }
    r.headers = {{"Content-Type", "text/event-stream"}};
    r.stream = [&](std::string& piece) {
      std::this_thread::sleep_for(10ms);
      piece = "data: " + std::to_string(++pieces) + "\n\n";
      return true;
    };
    r.done = [&] { done = true; };
    return r;
  });
  Collect plain = get("/a%20b?t=x%2By&u");
  EXPECT_EQ(plain.status, 200);
  EXPECT_EQ(plain.body, "ok");
  EXPECT_EQ(headerValue(plain.headers, "X-Vdh"), "sim");
  std::lock_guard lock(mu);
  EXPECT_EQ(seen.method, "GET");
  EXPECT_EQ(seen.target, "/a%20b?t=x%2By&u");
  EXPECT_EQ(seen.path, "/a b");
  EXPECT_EQ(seen.queryParam("t"), "x+y");
  EXPECT_EQ(seen.queryParam("u"), "");
  EXPECT_EQ(seen.header("host"), base.substr(7));

  // The stream runs on, and the client's kept-alive connection stays open,
  // until the stop ends both.
  HttpResult streamed;
  Collect events;
  std::thread reader([&] { events = get("/stream", &streamed); });
  auto until = std::chrono::steady_clock::now() + 5s;
  while (pieces < 3 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
  ASSERT_GE(pieces, 3);
  auto stopped = std::chrono::steady_clock::now();
  stop();
  reader.join();
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, 3s);
  EXPECT_TRUE(done);
  EXPECT_EQ(events.status, 200);
  EXPECT_EQ(events.body.rfind("data: 1\n\ndata: 2\n\n", 0), 0u) << events.body;
}

}  // namespace
}  // namespace vdh
