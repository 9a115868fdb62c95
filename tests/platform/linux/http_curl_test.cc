// The libcurl client against the loopback server: limits, redirects,
// cancellation, proxies from the environment and concurrent use.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/linux/http_curl.h"
#include "ports/http.h"
#include "support/http_recorder.h"
#include "support/test_server.h"

namespace vdh {
namespace {

using std::chrono::milliseconds;
using Recorder = test::HttpRecorder;
using test::Reply;
using test::TestServer;
using Clock = std::chrono::steady_clock;

// Builds a repeatable body whose bytes depend on their position. The i / 251 term breaks the
// 26-byte cycle: at i = 251 the sum is 1757 + 1, which gives 'q' where 7 * i alone would give 'p'.
// A shorter pattern is a prefix of a longer one.
std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return s;
}

// Gives each test its own loopback server and a client with five-second limits. Tests about time
// limits replace the client with a stricter one.
class HttpClientTest : public ::testing::Test {
 protected:
  // Limits short enough for tests to run into, long enough for a busy machine.
  static std::unique_ptr<HttpClient> clientWithLimits(milliseconds connect, milliseconds headers) {
    return newHttpClient({connect, headers});
  }
  // The request is taken by value, so setting the URL here leaves the caller's copy alone; any URL
  // already in it is overwritten.
  HttpResult get(const std::string& path, Recorder& sink, HttpRequest req = {}) {
    req.url = server.url(path);
    return client->get(req, sink);
  }

  // Members are destroyed in reverse order, so the client goes away while the server still exists.
  TestServer server;
  std::unique_ptr<HttpClient> client = clientWithLimits(milliseconds(5000), milliseconds(5000));
};

TEST_F(HttpClientTest, DeliversStatusHeadersAndBody) {
  // This is 48 full buffers of 64 KiB plus 17 bytes, so the transfer needs many reads and does not
  // end on a buffer boundary.
  auto body = pattern(3 * 1024 * 1024 + 17);
  server.serve("/big", Reply::ok(body).header("X-Test", "yes"));
  Recorder sink;
  HttpRequest req;
  req.bufferSize = 64 * 1024;
  auto r = get("/big", sink, req);
  EXPECT_EQ(r.outcome, HttpResult::Outcome::Complete) << r.error;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(sink.responses, 1);
  EXPECT_EQ(headerValue(sink.headers, "x-test"), "yes");
  // Compared inside EXPECT_TRUE so that a mismatch prints a size rather than two 3 MiB strings.
  EXPECT_TRUE(sink.body == body) << "got " << sink.body.size() << " bytes";
  EXPECT_LE(sink.largestRead, 64u * 1024);
}

TEST_F(HttpClientTest, SendsOnlyTheRequestsOwnHeadersOverHttp11) {
  server.serve("/h", Reply::ok("x"));
  Recorder sink;
  HttpRequest req;
  req.headers = {{"Range", "bytes=0-"}};
  get("/h", sink, req);
  auto logged = server.requests("/h").at(0);
  std::vector<std::string> names;
  for (const auto& [k, v] : logged.headers) {
    if (k != "REMOTE_ADDR" && k != "REMOTE_PORT" && k != "LOCAL_ADDR" && k != "LOCAL_PORT") {
      names.push_back(k);
    }
  }
  // Sorting makes the check independent of header order. The exact list also catches extras such
  // as the Accept header that libcurl sends by default.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Host", "Range"}));
  EXPECT_EQ(logged.range, "bytes=0-");
}

TEST_F(HttpClientTest, OutcomesOfBrokenAndStoppedBodies) {
  auto body = pattern(100000);
  // SIZE_MAX in stopAfter means the sink does not stop by itself. bodyBytes is compared only for
  // outcomes other than Stopped, so the zeros in those rows are placeholders.
  struct Case {
    const char* name;
    Reply reply;
    size_t stopAfter;
    bool acceptResponse;
    HttpResult::Outcome want;
    size_t bodyBytes;
  } cases[] = {
      {"shorter than announced", Reply::ok(body).cutAfter(1000), SIZE_MAX, true,
       HttpResult::Outcome::Failed, 1000},
      {"announced more than sent", Reply::ok(body).contentLength(200000), SIZE_MAX, true,
       HttpResult::Outcome::Failed, 100000},
      {"no length, ends at close", Reply::ok(body).withoutLength(), SIZE_MAX, true,
       HttpResult::Outcome::Complete, 100000},
      {"sink stops reading", Reply::ok(body), 1, true, HttpResult::Outcome::Stopped, 0},
      {"sink refuses the answer", Reply::ok(body), SIZE_MAX, false, HttpResult::Outcome::Stopped,
       0},
      {"error status is an answer", Reply::withStatus(404, "gone"), SIZE_MAX, true,
       HttpResult::Outcome::Complete, 4},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.serve("/b", c.reply);
    Recorder sink;
    sink.stopAfter = c.stopAfter;
    sink.acceptResponse = c.acceptResponse;
    auto r = get("/b", sink);
    EXPECT_EQ(r.outcome, c.want) << r.error;
    EXPECT_EQ(sink.responses, 1);
    if (c.want == HttpResult::Outcome::Failed) {
      EXPECT_FALSE(r.error.empty());
    }
    if (c.want != HttpResult::Outcome::Stopped) {
      // A failed transfer still hands over what arrived: the reply cut after 1000 bytes ends as
      // Failed with exactly 1000 bytes in the sink.
      EXPECT_EQ(sink.body.size(), c.bodyBytes);
    } else {
      EXPECT_LE(sink.body.size(), 64u * 1024) << "nothing read after the sink said stop";
    }
  }
}

TEST_F(HttpClientTest, RedirectsAreFollowedUpToTheLimitWithTheirHeaders) {
  server.serve("/end", Reply::ok("0123456789"));
  // Ten hops sit exactly on the limit and eleven are one too many, so the pair pins down both
  // sides of the boundary.
  server.redirectChain("/ten", 10, "/end");
  server.redirectChain("/eleven", 11, "/end");
  Recorder ten;
  HttpRequest req;
  // The range has to survive all ten hops: from the ten-byte body, bytes=4- leaves the six bytes
  // 456789 and status 206.
  req.headers = {{"Range", "bytes=4-"}};
  auto r = get("/ten", ten, req);
  EXPECT_EQ(r.outcome, HttpResult::Outcome::Complete) << r.error;
  EXPECT_EQ(ten.status, 206);
  EXPECT_EQ(ten.body, "456789") << "only the final body reaches the sink";
  EXPECT_EQ(ten.responses, 1);
  EXPECT_EQ(server.requests("/end").at(0).range, "bytes=4-");

  Recorder eleven;
  r = get("/eleven", eleven);
  EXPECT_EQ(r.outcome, HttpResult::Outcome::Failed);
  EXPECT_EQ(r.error, "stopped after 10 redirects");
  EXPECT_EQ(eleven.responses, 0);
  // The one hit comes from the first request; the eleven-hop chain was given up before reaching
  // its end.
  EXPECT_EQ(server.hits("/end"), 1);
}

TEST_F(HttpClientTest, ResponseHeaderLimitCoversOnlyTheWaitForHeaders) {
  server.serve("/late", Reply::ok("x").delayHeaders(milliseconds(2000)));
  server.serve("/slow", Reply::ok(pattern(60)).drip(10, milliseconds(100)));
  // The 300 ms header limit is far below the 2000 ms delay of /late, yet shorter than the whole
  // body of /slow, so one client can show both sides of the rule.
  client = clientWithLimits(milliseconds(5000), milliseconds(300));
  Recorder late;
  auto start = Clock::now();
  auto r = get("/late", late);
  EXPECT_EQ(r.outcome, HttpResult::Outcome::Failed);
  EXPECT_EQ(r.error, "timeout awaiting response headers");
  EXPECT_LT(Clock::now() - start, milliseconds(1500));
  EXPECT_EQ(late.responses, 0);

  Recorder slow;  // 500 ms of body after prompt headers is no header time-out
  r = get("/slow", slow);
  EXPECT_EQ(r.outcome, HttpResult::Outcome::Complete) << r.error;
  EXPECT_EQ(slow.body.size(), 60u);
}

TEST_F(HttpClientTest, TotalLimitCoversRedirectsAndTheBody) {
  // Ten pieces 200 ms apart need about 1.8 s, so the 350 ms limit falls inside the body. That is
  // why status 200 is already known although the request fails.
  server.serve("/slow", Reply::ok(pattern(100)).drip(10, milliseconds(200)));
  server.redirectChain("/via", 2, "/slow");
  HttpRequest req;
  req.totalLimit = milliseconds(350);
  Recorder sink;
  auto start = Clock::now();
  auto r = get("/via", sink, req);
  auto took = Clock::now() - start;
  EXPECT_EQ(r.outcome, HttpResult::Outcome::Failed);
  EXPECT_EQ(r.error, "total time limit exceeded");
  EXPECT_EQ(r.status, 200);
  // The lower bound leaves 10 ms of slack for timer rounding; the upper one ends before the full
  // body could have arrived.
  EXPECT_GE(took, milliseconds(340));
  EXPECT_LT(took, milliseconds(1500));
  EXPECT_LT(sink.body.size(), 100u);
}

// A listener whose accept queue is full and never drained: the kernel drops
// further connection attempts, so connecting hangs until the client gives up.
class Unanswered {
 public:
  Unanswered() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in addr is zero, so the kernel picks a free one; getsockname then writes it back
    // into addr, where the fillers find it.
    bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(listener_, 0);
    socklen_t len = sizeof addr;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    for (int i = 0; i < 4; ++i) {
      // Non-blocking, because once the queue is full a blocking connect would hang this
      // constructor. On Linux a backlog of 0 still admits one connection, so several fillers are
      // used.
      int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
      fillers_.push_back(fd);
    }
    // The fillers' handshakes run in the background; this gives them time to occupy the queue
    // before a test connects.
    std::this_thread::sleep_for(milliseconds(50));
  }
  ~Unanswered() {
    for (int fd : fillers_) close(fd);
    close(listener_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int listener_ = -1;
  int port_ = 0;
  // Kept open for the object's lifetime so that the queue stays occupied.
  std::vector<int> fillers_;
};

TEST_F(HttpClientTest, ConnectLimitEndsAHangingConnect) {
  Unanswered nobody;
  // The header limit is ten times the connect limit, so an end near 500 ms can only come from the
  // latter.
  client = clientWithLimits(milliseconds(500), milliseconds(5000));
  Recorder sink;
  HttpRequest req;
  req.url = nobody.url();
  auto start = Clock::now();
  auto r = client->get(req, sink);
  auto took = Clock::now() - start;
  EXPECT_EQ(r.outcome, HttpResult::Outcome::Failed);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.error, "connect time limit exceeded");
  EXPECT_GE(took, milliseconds(490));
  EXPECT_LT(took, milliseconds(2000));
}

TEST_F(HttpClientTest, ConnectionRefusedIsATransportFailure) {
  // A server that has just been destroyed yields a port with no listener, where loopback refuses
  // at once instead of hanging.
  int port;
  {
    TestServer gone;
    port = gone.port();
  }
  Recorder sink;
  HttpRequest req;
  req.url = "http://127.0.0.1:" + std::to_string(port) + "/";
  auto r = client->get(req, sink);
  EXPECT_EQ(r.outcome, HttpResult::Outcome::Failed);
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.error.empty());
}

TEST_F(HttpClientTest, CancellationEndsARequestInFlightAtOnce) {
  // The two paths hold the client in different phases: one halfway through the body, the other
  // still waiting for headers.
  server.serve("/stalled-body", Reply::ok(pattern(10000)).stallAt(5000));
  server.serve("/stalled-headers", Reply::ok("x").delayHeaders(milliseconds(3000)));
  for (const char* path : {"/stalled-body", "/stalled-headers"}) {
    SCOPED_TRACE(path);
    HttpRequest req;
    req.url = server.url(path);
    req.cancel = CancelContext::root();
    Recorder sink;
    HttpResult r;
    // The worker writes r and the test reads it only after join, so no lock is needed.
    std::thread t([&] { r = client->get(req, sink); });
    ASSERT_TRUE(server.waitForHits(path, 1));
    // A hit alone does not show that the body has begun; the stall does.
    if (std::string(path) == "/stalled-body") {
      ASSERT_TRUE(server.waitForStalls(1));
    }
    std::this_thread::sleep_for(milliseconds(50));
    auto start = Clock::now();
    req.cancel->cancel();
    t.join();
    // Well below the 3000 ms header delay, so the request cannot have ended by the reply arriving.
    EXPECT_LT(Clock::now() - start, milliseconds(500));
    EXPECT_EQ(r.outcome, HttpResult::Outcome::Cancelled);
  }
}

TEST_F(HttpClientTest, SequentialRequestsReuseTheConnection) {
  // Reuse needs the server's consent: if it closed after each reply, every request would need a
  // new connection.
  server.keepAlive(true);
  server.serve("/a", Reply::ok("a"));
  for (int i = 0; i < 3; ++i) {
    Recorder sink;
    EXPECT_EQ(get("/a", sink).outcome, HttpResult::Outcome::Complete);
  }
  auto log = server.requests("/a");
  ASSERT_EQ(log.size(), 3u);
  // A client's port stays the same for the life of a TCP connection, so equal ports mean one
  // connection carried all three requests.
  EXPECT_EQ(log[0].remotePort, log[1].remotePort);
  EXPECT_EQ(log[1].remotePort, log[2].remotePort);
}

TEST_F(HttpClientTest, ManyThreadsAtOnceEachGetTheirOwnBody) {
  server.keepAlive(true);
  constexpr int kThreads = 8, kEach = 6;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread's body has its own length, from 20000 to 27000 bytes, so a body given to the
    // wrong thread fails the comparison. Sending in pieces makes the transfers overlap.
    server.serve("/t" + std::to_string(t),
                 Reply::ok(pattern(20000 + t * 1000)).drip(8192, milliseconds(2)));
  }
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop changes it while threads run. The other captures are
    // references, which stay valid because all threads are joined before the test returns.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        Recorder sink;
        HttpRequest req;
        req.url = server.url("/t" + std::to_string(t));
        auto r = client->get(req, sink);
        if (r.outcome == HttpResult::Outcome::Complete && sink.body == pattern(20000 + t * 1000)) {
          ++good;
        } else {
          ADD_FAILURE() << "thread " << t << ": " << r.error << ", " << sink.body.size()
                        << " bytes";
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  // Eight threads with six requests each make 48 good bodies.
  EXPECT_EQ(good.load(), kThreads * kEach);
}

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
 public:
  // All six proxy variables are saved and cleared before the given ones are set, so settings of
  // the machine running the tests cannot leak in. A name outside that list would be set but not
  // restored.
  ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> vars) {
    for (const char* name :
         {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy", "NO_PROXY", "no_proxy"}) {
      const char* old = std::getenv(name);
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      unsetenv(name);
    }
    for (const auto& [k, v] : vars) setenv(k, v, 1);
  }
  ~ScopedEnv() {
    for (const auto& [k, v] : saved_) {
      if (v) {
        setenv(k.c_str(), v->c_str(), 1);
      } else {
        unsetenv(k.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(HttpClientTest, ProxyComesFromTheEnvironmentOnly) {
  test::TestProxy proxy;
  server.serve("/p", Reply::ok("through"));
  // A name under "localhost" reaches this machine without any name server, and
  // unlike "localhost" itself it is not exempt from proxying.
  const std::string named = "http://vdh.localhost:" + std::to_string(server.port()) + "/p";
  const std::string loopback = server.url("/p");
  // viaProxy is how many requests the proxy should forward in that case. libcurl itself ignores
  // upper-case HTTP_PROXY, so the first row depends on the client looking it up.
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, std::string>> env;
    std::string url;
    int viaProxy;
  } cases[] = {
      {"HTTP_PROXY", {{"HTTP_PROXY", proxy.url()}}, named, 1},
      {"http_proxy", {{"http_proxy", proxy.url()}}, named, 1},
      {"no scheme in the proxy value",
       {{"HTTP_PROXY", "127.0.0.1:" + std::to_string(proxy.port())}},
       named,
       1},
      {"HTTPS_PROXY is not for http", {{"HTTPS_PROXY", proxy.url()}}, named, 0},
      {"NO_PROXY match",
       {{"HTTP_PROXY", proxy.url()}, {"NO_PROXY", "example.org,vdh.localhost"}},
       named,
       0},
      {"no_proxy match", {{"HTTP_PROXY", proxy.url()}, {"no_proxy", ".localhost"}}, named, 0},
      {"loopback address goes direct", {{"HTTP_PROXY", proxy.url()}}, loopback, 0},
      {"nothing set", {}, named, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The proxy's counter runs on through all cases, so only the difference belongs to this one.
    int before = proxy.forwarded();
    // Built empty just to clear the variables; the loop below sets the case's own. Its destructor
    // runs at the end of each round, so no case sees the previous one's settings.
    ScopedEnv env({});
    for (const auto& [k, v] : c.env) setenv(k, v.c_str(), 1);
    Recorder sink;
    HttpRequest req;
    req.url = c.url;
    // The same client serves every case, so the proxy choice has to follow the environment at the
    // time of the request, not at construction.
    auto r = client->get(req, sink);
    EXPECT_EQ(r.outcome, HttpResult::Outcome::Complete) << r.error;
    // The body is the same by either route; only the counter tells whether the proxy was used.
    EXPECT_EQ(sink.body, "through");
    EXPECT_EQ(proxy.forwarded() - before, c.viaProxy);
  }
}

}  // namespace
}  // namespace vdh
