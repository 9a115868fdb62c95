/*
 * Exercises the WinHTTP client against raw socket servers in the same process, which show the
 * request text exactly as it was sent and can answer, stall or vanish at will. A request goes
 * through the fixture's get(), and the recorder keeps the status, headers, body and sizes of the
 * deliveries. The outcome tells a completed exchange from one stopped by the receiver, cancelled,
 * or failed. Proxy variables are cleared before a test, so that the local servers are reached
 * directly.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/win32/http_winhttp.h"
#include "platform/win32/raw_server.h"
#include "platform/win32/win_test_util.h"
#include "ports/http.h"
#include "support/http_recorder.h"

namespace vdh {
namespace {

using namespace std::chrono_literals;
using Recorder = test::HttpRecorder;
using test::RawServer;

// One response per connection, which then closes: a pooled connection would
// keep the server's thread waiting at the end of a test.
std::string response(int status, const std::string& body, const std::string& extra = "") {
  // The extra headers must carry their own line ends, since the blank line follows them directly.
  // The length counts bytes, not letters: "não há" in UTF-8 gives 8.
  return "HTTP/1.1 " + std::to_string(status) +
         " X\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
         extra + "\r\n" + body;
}

bool answer(SOCKET s, const std::string& text) {
  RawServer::sendText(s, text);
  return false;
}

class WinHttp : public ::testing::Test {
 protected:
  // The request is a copy, so setting the address leaves the caller's untouched. Its cancel handle
  // still leads to the same context, which lets a caller cancel while the request runs.
  HttpResult get(const std::string& url, Recorder& sink, HttpRequest req = {}) {
    req.url = url;
    return client->get(req, sink);
  }
  HttpClientSettings settings{10s, 20s};
  std::unique_ptr<HttpClient> client = newHttpClient(settings);
  test::ScopedEnv env;
  void SetUp() override {
    for (const char* name :
         {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy", "NO_PROXY", "no_proxy"}) {
      env.set(name, std::nullopt);
    }
  }
};

TEST_F(WinHttp, DeliversStatusHeadersAndBodyAndSendsOnlyTheGivenHeaders) {
  RawServer server([](const std::string& head, SOCKET s) {
    // The line ends on both sides demand the whole header line, so the 206 below proves that the
    // range went out exactly as given.
    const bool ranged = head.find("\r\nRange: bytes=5-\r\n") != std::string::npos;
    return answer(s, response(ranged ? 206 : 200, ranged ? "world" : "hello world",
                              "X-Test: um valor\r\nSet-Cookie: sessao=1; Path=/\r\n"));
  });
  Recorder first;
  HttpResult r = get(server.url("/api/status?x=1"), first);
  EXPECT_EQ(r.outcome, HttpResult::Outcome::Complete) << r.error;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(first.body, "hello world");
  EXPECT_EQ(headerValue(first.headers, "x-test"), "um valor");

  Recorder second;
  HttpRequest ranged;
  ranged.headers = {{"Range", "bytes=5-"}};
  r = get(server.url("/pacote.zip"), second, ranged);
  EXPECT_EQ(r.status, 206);
  EXPECT_EQ(second.body, "world");

  const auto heads = server.heads();
  ASSERT_EQ(heads.size(), 2u);
  EXPECT_EQ(heads[0].substr(0, heads[0].find("\r\n")), "GET /api/status?x=1 HTTP/1.1");
  // The first answer set a cookie for the whole site, so a client that kept cookies would send it
  // here.
  EXPECT_EQ(heads[1].find("Cookie:"), std::string::npos) << "cookies are never kept";
  EXPECT_EQ(heads[0].find("Range:"), std::string::npos);
}

TEST_F(WinHttp, EachDeliveryIsAtMostTheBufferSize) {
  const std::string big(100000, 'z');
  RawServer server([&](const std::string&, SOCKET s) { return answer(s, response(200, big)); });
  Recorder sink;
  HttpRequest req;
  req.bufferSize = 4096;
  EXPECT_EQ(get(server.url("/big"), sink, req).outcome, HttpResult::Outcome::Complete);
  EXPECT_EQ(sink.body, big);
  // 100000 bytes in pieces of at most 4096 need 25 deliveries or more, so the body cannot have
  // come in one.
  for (size_t n : sink.deliveries) EXPECT_LE(n, 4096u);
}

TEST_F(WinHttp, FollowsRedirectsAndReportsTheFinalResponse) {
  RawServer server([](const std::string& head, SOCKET s) {
    // The space after the path keeps longer paths such as "/older" from matching.
    if (head.rfind("GET /old ", 0) == 0) {
      return answer(s, response(302, "", "Location: /new\r\n"));
    }
    return answer(s, response(404, "não há"));
  });
  Recorder sink;
  HttpResult r = get(server.url("/old"), sink);
  EXPECT_EQ(r.outcome, HttpResult::Outcome::Complete);
  EXPECT_EQ(r.status, 404) << "any final status reaches the caller";
  EXPECT_EQ(sink.body, "não há");

  Recorder stopper;
  stopper.acceptResponse = false;
  // A receiver that refuses the response gets an outcome of its own, apart from failure, and no
  // body.
  EXPECT_EQ(get(server.url("/x"), stopper).outcome, HttpResult::Outcome::Stopped);
  EXPECT_TRUE(stopper.body.empty());
}

TEST_F(WinHttp, TimeLimitsAndCancellationEndTheRequestQuickly) {
  // The handler needs the server it is being handed to, so it goes through a pointer. That is set
  // before the first request, hence never null when used.
  RawServer* self = nullptr;
  RawServer silent([&](const std::string&, SOCKET s) { return self->hold(s); });
  self = &silent;
  RawServer* trickleSelf = nullptr;
  RawServer trickle([&](const std::string&, SOCKET s) {
    // Promises 1000 bytes and sends five, so the client is left waiting in the middle of the body.
    RawServer::sendText(s, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nfirst");
    return trickleSelf->hold(s);
  });
  trickleSelf = &trickle;

  auto timed = [&](auto&& fn) {
    const auto start = std::chrono::steady_clock::now();
    HttpResult r = fn();
    return std::make_pair(r, std::chrono::steady_clock::now() - start);
  };

  Recorder a;
  HttpRequest limited;
  // Far below the client's own settings of 10 and 20 seconds. Ending within 5 seconds therefore
  // cannot be the work of those.
  limited.totalLimit = 300ms;
  auto [total, totalTook] = timed([&] { return get(silent.url("/slow"), a, limited); });
  EXPECT_EQ(total.outcome, HttpResult::Outcome::Failed);
  EXPECT_FALSE(total.error.empty());
  EXPECT_LT(totalTook, 5s);

  Recorder b;
  HttpRequest cancellable;
  cancellable.cancel = CancelContext::root();
  // Cancels from inside the delivery of the first piece, while the request is still running; that
  // piece stays with the receiver.
  b.onFirstBody = [&] { cancellable.cancel->cancel(); };
  auto [cancelled, cancelTook] = timed([&] { return get(trickle.url("/body"), b, cancellable); });
  EXPECT_EQ(cancelled.outcome, HttpResult::Outcome::Cancelled);
  EXPECT_EQ(b.body, "first");
  EXPECT_LT(cancelTook, 5s);

  HttpClientSettings quick{10s, 20s};
  // The silent server never sends a header, so this limit must end the wait without a total limit
  // on the request.
  quick.responseHeaderTimeout = 300ms;
  auto impatient = newHttpClient(quick);
  Recorder c;
  HttpRequest plain;
  plain.url = silent.url("/headers");
  auto [header, headerTook] = timed([&] { return impatient->get(plain, c); });
  EXPECT_EQ(header.outcome, HttpResult::Outcome::Failed);
  EXPECT_LT(headerTook, 5s);
}

TEST_F(WinHttp, ConnectionRefusedFailsWithoutStatus) {
  int port;
  {
    RawServer gone([](const std::string&, SOCKET) { return false; });
    // The port was in use a moment ago and its server is closed at the end of this block, so
    // connecting to it should be refused.
    port = gone.port();
  }
  Recorder sink;
  HttpResult r = get("http://127.0.0.1:" + std::to_string(port) + "/", sink);
  EXPECT_EQ(r.outcome, HttpResult::Outcome::Failed);
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.error.empty());
}

TEST_F(WinHttp, ProxyComesFromTheEnvironment) {
  RawServer proxy(
      [](const std::string&, SOCKET s) { return answer(s, response(200, "via proxy")); });
  // The client was built before this line, so the variable has to be read when a request is made.
  env.set("HTTP_PROXY", "127.0.0.1:" + std::to_string(proxy.port()));
  Recorder sink;
  // Names under .invalid never resolve, so an answer can only have come by way of the proxy.
  HttpResult r = get("http://servidor.invalid/api/launcher", sink);
  EXPECT_EQ(r.outcome, HttpResult::Outcome::Complete) << r.error;
  EXPECT_EQ(sink.body, "via proxy");
  ASSERT_EQ(proxy.heads().size(), 1u);
  const std::string head = proxy.heads()[0];
  // A proxy gets the full address in the request line. Host and path are checked apart, which
  // leaves room for a port such as ":80" between them.
  EXPECT_EQ(head.rfind("GET http://servidor.invalid", 0), 0u) << head;
  EXPECT_NE(head.find("/api/launcher HTTP/1.1\r\n"), std::string::npos) << head;

  env.set("NO_PROXY", ".invalid");
  Recorder direct;
  EXPECT_EQ(get("http://servidor.invalid/api/launcher", direct).outcome,
            HttpResult::Outcome::Failed)
      << "an excepted host goes directly, and this one does not exist";
  // HTTP_PROXY is still set, so an unchanged count shows that the exception was honoured.
  EXPECT_EQ(proxy.heads().size(), 1u);
}

}  // namespace
}  // namespace vdh
