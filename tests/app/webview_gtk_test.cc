// The GTK web-view host against a real page on a loopback server, under Xvfb.
#include "platform/linux/webview_gtk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "ports/http_server.h"
#include "ports/platform.h"
#include "support/sandbox.h"

namespace vdh {
namespace {

// Serves one page as index.html on a loopback port for the life of the test.
class PageServer {
 public:
  explicit PageServer(std::string indexHtml) : page_(std::move(indexHtml)) {
    files_ = {{"index.html", page_}};
    // The port is known before the thread starts, so origin() is usable as soon as the constructor
    // returns.
    port_ = server_->listen().value;
    thread_ = std::thread([this] {
      server_->serve(pageHandler([this](const std::string& path) {
        ++requests_;
        return routeUi(files_, path);
      }));
    });
  }
  ~PageServer() {
    // serve() returns only after stop(), so joining first would wait forever.
    server_->stop();
    thread_.join();
  }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int requests() const { return requests_; }

 private:
  std::string page_;
  EmbeddedFiles files_;
  std::unique_ptr<HttpServer> server_ = osPlatform().createHttpServer();
  int port_ = 0;
  // Counted on the server's threads while the test reads it, hence atomic.
  std::atomic<int> requests_{0};
  std::thread thread_;
};

class WebViewTest : public test::SandboxTest {
 protected:
  std::unique_ptr<WebView> open(const std::string& origin) {
    WindowOptions o;
    o.profileDir = box.path("webview");
    o.allowedOrigin = origin;
    auto w = createGtkWebView(o);
    if (w) w->setFixedSize(o.width, o.height);
    return w;
  }

  // Runs the loop until the page reports or the limit passes; the page's report.
  std::string runUntilReport(WebView& w, const std::string& url) {
    std::string report;
    w.bind("report", [&](const std::string& seq, const std::string& args) {
      report = args;
      w.resolve(seq, true, "null");
      w.terminate();
    });
    // A page that never reports would keep run() going forever. The guard gives it 400 waits of 50
    // ms, about 20 s, then ends the loop through dispatch(), since terminate() belongs to the UI
    // thread. The report is then still empty, and the caller's comparison fails.
    std::atomic<bool> done{false};
    std::thread guard([&] {
      for (int i = 0; i < 400 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (!done) w.dispatch([&] { w.terminate(); });
    });
    w.navigate(url);
    w.run();
    done = true;
    // The guard uses locals of this call by reference, so it must end before they go; with done
    // set it wakes within about one 50 ms wait.
    guard.join();
    return report;
  }
};

TEST_F(WebViewTest, BoundFunctionsAnswerThroughPromises) {
  PageServer page(std::string(R"(<!doctype html><script>
    (async () => {
      const echoed = await window.eco(1, "dois", {tres: 3});
      let rejected = null;
      try { await window.falha(); } catch (e) { rejected = e; }
      let unknown = null;
      try { await window.__vdh.call("naoExiste", []); } catch (e) { unknown = typeof e; }
      window.report({echoed, rejected, unknown, where: location.pathname});
    })();
  </script>)"));
  auto w = open(page.origin());
  ASSERT_TRUE(w);
  w->bind("eco",
          [&](const std::string& seq, const std::string& args) { w->resolve(seq, true, args); });
  w->bind("falha", [&](const std::string& seq, const std::string&) {
    // Answers from another thread to exercise resolve() off the UI thread. seq is copied because
    // the thread may outlive the callback's reference.
    std::thread([&w, seq] { w->resolve(seq, false, "\"n\xC3\xA3o\""); }).detach();
  });
  std::string report = runUntilReport(*w, page.origin() + "/index.html");
  // The outer brackets are the argument array of report(). The path is "/" although "/index.html"
  // was opened, because routeUi redirects that name to its folder. The ã is spliced in as an
  // ordinary literal, since raw strings do not process escapes.
  EXPECT_EQ(report, R"([{"echoed":[1,"dois",{"tres":3}],"rejected":"n)"
                    "\xC3\xA3o"
                    R"(","unknown":"string","where":"/"}])");
}

TEST_F(WebViewTest, PostedClosuresRunInPostingOrder) {
  auto w = open("");
  ASSERT_TRUE(w);
  std::mutex mu;
  std::vector<int> ran;
  auto poster = [&](int base) {
    for (int i = 0; i < 200; ++i) {
      w->dispatch([&, n = base + i] {
        std::lock_guard lock(mu);
        ran.push_back(n);
      });
    }
  };
  std::thread a(poster, 0);
  std::thread b(poster, 1000);
  a.join();
  b.join();
  // Posted after both threads have ended, so it stands behind all 400 closures and the loop stops
  // only once they have run.
  w->dispatch([&] { w->terminate(); });
  w->run();
  ASSERT_EQ(ran.size(), 400u);
  // The two threads may interleave freely, but each one's numbers must rise by one without gaps: 0
  // to 199 and 1000 to 1199. Starting one below each range makes the first number checked too.
  int lastA = -1, lastB = 999;
  for (int n : ran) {
    int& last = n < 1000 ? lastA : lastB;
    EXPECT_EQ(n, last + 1);
    last = n;
  }
}

TEST_F(WebViewTest, ShowsNoOtherOrigin) {
  PageServer other(std::string("<p>outro</p>"));
  // The page tries to leave in two ways, by navigating and by opening a window. The session flag
  // keeps a second load from trying again, and the 1500 ms delay gives both attempts time to take
  // effect before the address is reported.
  PageServer page(std::string(R"(<!doctype html><script>
    if (!sessionStorage.getItem("tried")) {
      sessionStorage.setItem("tried", "1");
      location.href = ")" + other.origin() +
                              R"(/";
      window.open(")" + other.origin() +
                              R"(/janela");
    }
    setTimeout(() => window.report(location.href), 1500);
  </script>)"));
  auto w = open(page.origin());
  ASSERT_TRUE(w);
  EXPECT_EQ(runUntilReport(*w, page.origin() + "/"), "[\"" + page.origin() + "/\"]");
  // The address alone would not reveal a popup or a fetch that was dropped later; the other server
  // must not have been asked at all.
  EXPECT_EQ(other.requests(), 0);
}

}  // namespace
}  // namespace vdh
