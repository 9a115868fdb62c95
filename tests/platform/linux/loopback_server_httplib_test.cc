// The page as the window gets it from the launcher's loopback server: every
// answer carries the own-origin policy, and the page with its fonts needs
// nothing from any other origin.

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "base/embedded_files.h"
#include "launcher/startup/embedded_page.h"
#include "platform/linux/http_curl.h"
#include "ports/http.h"
#include "ports/loopback_server.h"

namespace vdh {
namespace {

// Takes the answer as the client delivers it. The status stays 0 until a response arrives, so 0 in
// a finished request means that none came. The body may come in pieces and is therefore appended.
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
    body.append(d, n);
    return true;
  }
};

class PageServer : public ::testing::Test {
 protected:
  PageServer() {
    // The port must be known before the serving thread starts and before a test asks for a page,
    // because base is built from it once.
    auto port = server.listen();
    EXPECT_TRUE(port.ok()) << port.error.text;
    base = "http://127.0.0.1:" + std::to_string(port.value);
    serving = std::thread([this] {
      server.serve([](const std::string& p) {
        UiResponse r = routeUi(embeddedUi(), p);
        r.policy = pagePolicy("https://q4.example");
        return r;
      });
    });
  }
  ~PageServer() override {
    // The order matters: serve() holds its thread until stop(), so joining first would wait
    // forever, and destroying the thread unjoined would end the process.
    server.stop();
    serving.join();
  }

  Collect get(const std::string& path) {
    Collect sink;
    HttpRequest req;
    req.url = base + path;
    client->get(req, sink);
    return sink;
  }

  LoopbackServer server;
  std::thread serving;
  std::string base;
  std::unique_ptr<HttpClient> client = newHttpClient({});
};

TEST_F(PageServer, EveryAnswerCarriesTheOwnOriginPolicy) {
  for (const char* path : {"/", "/logo.webp", "/fonts/EBGaramond12-Regular.otf", "/falta.js"}) {
    Collect r = get(path);
    // Any status will do here, as the policy must be present on answers for absent files too.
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
    // Group 1 holds an href or src value, group 2 the inside of url(...); one match fills just one
    // of them.
    std::string target = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
    EXPECT_EQ(target.find("//"), std::string::npos) << target;
    if (target.rfind("fonts/", 0) == 0) {
      ++fonts;
      EXPECT_EQ(get("/" + target).status, 200) << target;
    }
  }
  EXPECT_EQ(fonts, 4);
}

}  // namespace
}  // namespace vdh
