/*
 * Runs the HTTP-hosted web view against a small file server and plays the browser's part with
 * plain HTTP clients. The fixture binds functions, navigates, reads the port and token from the
 * printed address, and runs the loop on a thread of its own. Calls go in by POST and are carried
 * out on that loop; answers and page events come back as script lines on a long-lived event
 * stream. The tests cover who may use these routes, the order of the lines, and what makes the
 * loop end. State shared between the loop thread and the test is atomic, locked, or read only
 * after an answer has arrived.
 */
#include "platform/web/webview_http.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <sstream>
#include <thread>

#include "base/embedded_files.h"
#include "base/path_rules.h"
#include "base/text.h"
#include "launcher/bridge/bridge.h"
#include "launcher/session/launcher.h"
#include "ports/platform.h"
#include "support/client_tree.h"
#include "support/sandbox.h"
#include "support/test_platform.h"

namespace vdh {
namespace {

using namespace std::chrono_literals;

// The script in the head marks where the page's own code begins, so a test can check that the
// bridge was placed before it.
const char* kPage =
    "<!DOCTYPE html><html lang=\"pt-BR\"><head><meta charset=\"utf-8\">"
    "<script>window.sawInit = typeof window.vdhInit;</script></head><body></body></html>";

// The launcher's own file server, as far as the host needs one.
class FileServer {
 public:
  FileServer() {
    server_.Get("/index.html", [](const httplib::Request&, httplib::Response& res) {
      res.status = 301;
      res.set_header("Location", "./");
    });
    server_.Get("/", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Security-Policy", pagePolicy(""));
      res.set_content(kPage, "text/html; charset=utf-8");
    });
    server_.Get("/img.bin", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string("\0\1\2\xff", 4), "image/webp");
    });
    // Binding happens here and listening on the thread, so the port is known when the constructor
    // returns and url() is usable at once.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~FileServer() {
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

// Reads the host's event stream on a thread of its own.
class EventReader {
 public:
  EventReader(int port, const std::string& token) {
    thread_ = std::thread([this, port, token] {
      httplib::Client c("127.0.0.1", port);
      // Bounds a silent read to ten seconds, and with it the time close() can spend waiting for
      // the thread.
      c.set_read_timeout(10, 0);
      c.Get(("/__vdh/events?t=" + token).c_str(), [&](const char* data, size_t n) {
        std::lock_guard lock(mu_);
        buffer_.append(data, n);
        size_t end;
        // A chunk may hold several frames or end in the middle of one. With "data: 1\n\ndata: 2"
        // the first frame is taken out and "data: 2" stays in the buffer until its blank line
        // arrives.
        while ((end = buffer_.find("\n\n")) != std::string::npos) {
          std::string frame = buffer_.substr(0, end);
          buffer_.erase(0, end + 2);
          // Six is the length of "data: ". The rest is a JSON string whose content is the script
          // line; frames with another beginning are dropped.
          if (frame.rfind("data: ", 0) == 0) lines_.push_back(Json::parse(frame.substr(6)));
        }
        // Returning false ends the request. This is looked at only when data arrives, so a stop
        // takes effect with the next chunk or at the read timeout.
        return !stop_;
      });
    });
  }
  ~EventReader() { close(); }
  void close() {
    {
      // The lock covers the flag alone. Holding it during the join would deadlock, because the
      // reading thread needs it for the chunk that lets it finish.
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    if (thread_.joinable()) thread_.join();
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mu_);
    // Hands out a copy, so callers can go through the lines while the stream keeps adding to them.
    return lines_;
  }
  bool waitForLines(size_t n) {
    return test::waitFor([&] { return lines().size() >= n; }, 5000ms);
  }

 private:
  // Guards buffer_, lines_ and stop_, which the reading thread and the test both use.
  std::mutex mu_;
  std::string buffer_;
  std::vector<std::string> lines_;
  bool stop_ = false;
  std::thread thread_;
};

class WebHost : public ::testing::Test {
 protected:
  WebHost() {
    HttpHostSettings settings;
    // Short, so that the test of a closed page does not take long; a test that holds no event
    // stream must be done with the loop before this matters.
    settings.pageGoneAfter = 300ms;
    settings.addressOut = &printed;
    view = createHttpWebView({}, osPlatform().createHttpServer(), settings);
  }
  ~WebHost() override {
    if (ui.joinable()) {
      // Ends the loop from inside itself and joins before the view is destroyed. Tests that saw
      // the loop end have already joined the thread, so this is skipped for them.
      view->dispatch([this] { view->terminate(); });
      ui.join();
    }
  }

  // Navigates and runs the loop on a thread that stands for the UI thread.
  void start() {
    // Functions are bound before this call in the tests that need them. Navigating prints the
    // address, which is the only place the test learns the port and the token from.
    view->navigate(files.url("/index.html"));
    std::smatch m;
    // Kept in a named string because the match results point into it; a temporary would be gone
    // before they are read.
    std::string line = printed.str();
    ASSERT_TRUE(std::regex_match(
        line, m, std::regex(R"(http://127\.0\.0\.1:(\d+)/index\.html\?t=([0-9a-f]{32})\n)")))
        << line;
    port = std::stoi(m[1]);
    token = m[2];
    ui = std::thread([this] { view->run(); });
  }

  httplib::Result post(const std::string& body, const std::string& tokenToUse,
                       const std::string& host = "") {
    httplib::Client c("127.0.0.1", port);
    httplib::Headers h;
    // Without a host given, the client library fills in the address it connects to.
    if (!host.empty()) h.emplace("Host", host);
    return c.Post(("/__vdh/call?t=" + tokenToUse).c_str(), h, body, "application/json");
  }
  httplib::Result call(const std::string& seq, const std::string& name, const std::string& args) {
    // The args text goes in as raw JSON and the other two are not escaped, so callers pass a
    // complete array and plain names.
    return post("{\"seq\":\"" + seq + "\",\"name\":\"" + name + "\",\"args\":" + args + "}", token);
  }

  FileServer files;
  std::ostringstream printed;
  std::unique_ptr<WebView> view;
  std::thread ui;
  int port = 0;
  std::string token;
};

TEST_F(WebHost, ServesThePageWithTheBridgeAheadOfItsScripts) {
  view->bind("vdhInit", [](const std::string&, const std::string&) {});
  view->bind("vdhPlay", [](const std::string&, const std::string&) {});
  start();
  httplib::Client c("127.0.0.1", port);
  auto redirect = c.Get(("/index.html?t=" + token).c_str());
  ASSERT_TRUE(redirect);
  EXPECT_EQ(redirect->status, 301);
  // The file server answered "./" alone. The token has to be added, or the browser would follow
  // the redirect without it.
  EXPECT_EQ(redirect->get_header_value("Location"), "./?t=" + token);

  auto page = c.Get(("/?t=" + token).c_str());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  const std::string& html = page->body;
  // In the page as served by the file server <head> is followed by <meta>, so this text can only
  // come from the inserted bridge.
  auto bridge = html.find("<head><script>");
  auto own = html.find("window.sawInit");
  EXPECT_NE(bridge, std::string::npos) << html;
  EXPECT_LT(bridge, own);
  EXPECT_NE(html.find("\"vdhInit\""), std::string::npos);
  EXPECT_NE(html.find("\"vdhPlay\""), std::string::npos);
  EXPECT_EQ(html.find(token), std::string::npos) << "the page itself never carries the token";

  // Asked for without a token, and with bytes that are not valid text, to show that a plain file
  // passes through unchanged.
  auto img = c.Get("/img.bin");
  ASSERT_TRUE(img);
  EXPECT_EQ(img->body, std::string("\0\1\2\xff", 4));
  EXPECT_EQ(img->get_header_value("Content-Type"), "image/webp");
}

TEST_F(WebHost, RefusesRequestsWithoutTheTokenOrFromAnotherHostName) {
  std::atomic<int> called{0};
  view->bind("vdhInit", [&](const std::string&, const std::string&) { ++called; });
  start();
  // A well-formed call to a bound function, so token and host are all that can decide between 403
  // and 204 below.
  const std::string body = R"({"seq":"a1","name":"vdhInit","args":[]})";
  const std::string self = "127.0.0.1:" + std::to_string(port);
  struct Case {
    const char* name;
    std::string token;
    std::string host;
  };
  const Case cases[] = {
      {"no token", "", self},
      {"wrong token", std::string(32, '0'), self},
      {"token prefix", token.substr(0, 31), self},
      {"rebound host name", token, "evil.example:" + std::to_string(port)},
      {"localhost", token, "localhost:" + std::to_string(port)},
      {"other port", token, "127.0.0.1:1"},
  };
  for (const auto& c : cases) {
    auto r = post(body, c.token, c.host);
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->status, 403) << c.name;
  }
  httplib::Client c("127.0.0.1", port);
  auto events = c.Get("/__vdh/events?t=wrong");
  ASSERT_TRUE(events);
  EXPECT_EQ(events->status, 403);
  auto page = c.Get("/", {{"Host", "evil.example"}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 403);

  auto good = post(body, token);
  ASSERT_TRUE(good);
  EXPECT_EQ(good->status, 204);
  // The handler runs on the loop after the 204 may already have been sent, hence the wait. A count
  // of 1 also shows that none of the refused calls ran.
  EXPECT_TRUE(test::waitFor([&] { return called == 1; }));
  EXPECT_EQ(called, 1);
}

TEST_F(WebHost, RefusesCallsAndEventsFromAnotherOriginEvenWithTheToken) {
  std::atomic<int> called{0};
  view->bind("vdhInit", [&](const std::string&, const std::string&) { ++called; });
  start();
  const std::string self = "http://127.0.0.1:" + std::to_string(port);
  struct Case {
    const char* name;
    std::string origin;
    int status;
  };
  const Case cases[] = {
      {"another site", "https://evil.example", 403},
      {"same host, other port", "http://127.0.0.1:1", 403},
      {"opaque origin", "null", 403},
      {"own origin", self, 204},
  };
  httplib::Client c("127.0.0.1", port);
  for (const auto& k : cases) {
    auto r = c.Post(("/__vdh/call?t=" + token).c_str(), {{"Origin", k.origin}},
                    R"({"seq":"o1","name":"vdhInit","args":[]})", "application/json");
    ASSERT_TRUE(r) << k.name;
    EXPECT_EQ(r->status, k.status) << k.name;
  }
  auto events = c.Get(("/__vdh/events?t=" + token).c_str(), {{"Origin", "https://evil.example"}});
  ASSERT_TRUE(events);
  EXPECT_EQ(events->status, 403);
  auto page = c.Get(("/?t=" + token).c_str());
  ASSERT_TRUE(page);
  // The file server's policy, with eval for the bridge that runs each event line.
  EXPECT_EQ(page->get_header_value("Content-Security-Policy"),
            replaceAll(pagePolicy(""), "script-src 'self' 'unsafe-inline'",
                       "script-src 'self' 'unsafe-inline' 'unsafe-eval'"));
  // Four calls were posted and only the one from the page's own origin may be counted.
  EXPECT_TRUE(test::waitFor([&] { return called == 1; }));
}

TEST_F(WebHost, CallsRunOnTheLoopAndAnswersArriveOnTheEventStream) {
  std::thread::id ranOn;
  view->bind("vdhIdioma", [&](const std::string& seq, const std::string& args) {
    ranOn = std::this_thread::get_id();
    // The first argument goes back as JSON: ["en"] becomes "en" with its quotes, which is how it
    // appears in the settle line.
    view->resolve(seq, true, Json(Json::parse(args)[0]).dump());
  });
  start();
  EventReader events(port, token);
  auto r = call("p-1", "vdhIdioma", R"(["en"])");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 204);
  // The POST itself does not tell the page that the name is unknown; the failure arrives as a
  // settle line with false.
  auto bad = call("p-2", "vdhNada", "[]");
  // The seq is written into a script line that the page runs, so one holding script characters is
  // refused with 400 and produces no line.
  auto malformed = post(R"({"seq":"x);alert(1);(","name":"vdhIdioma","args":["en"]})", token);
  ASSERT_TRUE(malformed);
  EXPECT_EQ(malformed->status, 400);
  ASSERT_TRUE(events.waitForLines(2));
  EXPECT_EQ(events.lines()[0], "window.__vdhSettle(\"p-1\",true,\"en\")");
  EXPECT_EQ(events.lines()[1].rfind("window.__vdhSettle(\"p-2\",false,", 0), 0u);
  // Compared while the loop thread is still unjoined, since a joined thread no longer has its id.
  EXPECT_EQ(ranOn, ui.get_id());
}

TEST_F(WebHost, TheRealBridgeRejectsArgumentsThatDoNotFit) {
  Platform platform = vdh::test::testPlatform({});
  Launcher l(platform);
  bindScriptFunctions(l, *view);
  start();
  EventReader events(port, token);
  // Arguments missing, of another type, or too many; whatever the misfit, the page must get an
  // answer, or its promise would stay open.
  const char* cases[][2] = {{"vdhUpdate", "[]"},
                            {"vdhUpdate", "[\"true\"]"},
                            {"vdhIdioma", "[1]"},
                            {"vdhOpen", "[\"https://a/\",\"x\"]"},
                            {"vdhCancelar", "[null]"}};
  int seq = 0;
  for (auto& c : cases) call("r-" + std::to_string(++seq), c[0], c[1]);
  ASSERT_TRUE(events.waitForLines(5));
  for (const auto& line : events.lines()) {
    // Matches the end of the quoted seq, the false, and the opening quote of an error text, as in
    // window.__vdhSettle("r-1",false,"...").
    EXPECT_NE(line.find("\",false,\""), std::string::npos) << line;
  }
  EXPECT_EQ(l.dados().get().Idioma, "");
}

TEST_F(WebHost, EventsKeepTheirOrderFromEveryThreadAndWaitForThePage) {
  start();
  PageEvents page(*view);
  // Sent while no stream is open, so it must be held back and then come out ahead of everything
  // later.
  emitEvent(page, "onStage", std::string("before the page came"));
  EventReader events(port, token);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) emitEvent(page, "onCheck", i, 50, std::to_string(t));
    });
  }
  for (auto& th : threads) th.join();
  // Four threads with 50 events make 200, and the early one makes 201.
  ASSERT_TRUE(events.waitForLines(201));
  auto lines = events.lines();
  EXPECT_EQ(lines[0], "window.onStage && window.onStage(\"before the page came\")");
  std::map<std::string, int> last;
  for (size_t k = 1; k < lines.size(); ++k) {
    const auto& s = lines[k];
    // 15 is the length of "window.onCheck(", so open points at the first argument. From
    // window.onCheck(3,50,"1") the brackets then make [3,50,"1"], with the closing parenthesis
    // left off.
    auto open = s.find("window.onCheck(") + 15;
    auto args = Json::parse("[" + s.substr(open, s.size() - open - 1) + "]");
    auto thread = args[2].get<std::string>();
    // Order is promised only within a sending thread: its first number must be 0 and the next ones
    // go up by one, while lines of different threads may mix.
    EXPECT_EQ(args[0].get<int>(), last.count(thread) ? last[thread] + 1 : 0) << s;
    last[thread] = args[0].get<int>();
  }
}

TEST_F(WebHost, TheLoopEndsWhenThePageHasBeenGoneAWhile) {
  start();
  {
    EventReader events(port, token);
    // Twice the 300 ms limit, spent with the stream open.
    std::this_thread::sleep_for(600ms);
    EXPECT_TRUE(ui.joinable());
  }
  auto closed = std::chrono::steady_clock::now();
  ui.join();
  // The clock starts after the reader has closed, so the host may have begun counting slightly
  // earlier; 250 instead of 300 allows for that.
  EXPECT_GE(std::chrono::steady_clock::now() - closed, 250ms);
}

TEST_F(WebHost, StopSignalsEndTheLoop) {
  // Must come before the first raise, because the default action of these signals would end the
  // test program.
  installStopHandlers();
  start();
  for (int sig : {SIGTERM, SIGINT}) {
    // The first signal ended the loop and the thread was joined, so the second signal needs the
    // loop run again on the same view.
    if (!ui.joinable()) ui = std::thread([this] { view->run(); });
    // Gives the new thread time to enter the loop before the signal comes.
    std::this_thread::sleep_for(100ms);
    std::raise(sig);
    ui.join();
  }
}

}  // namespace
}  // namespace vdh
