// The fault-injecting server is what every network test stands on, so its
// answers are checked byte for byte on a raw socket, without any HTTP client.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "base/path_rules.h"
#include "base/text.h"
#include "support/sandbox.h"
#include "support/test_server.h"

namespace vdh::test {
namespace {

// What came back on the socket, split at the blank line. A status of 0 means that no complete
// header block arrived.
struct RawAnswer {
  int status = 0;
  std::string head;
  std::string body;
  // Matches the name without regard to case, but takes the value from the original head so its
  // case is kept. The search starts at the line break before the name, so the 4 added to the
  // name's length covers "\r\n" and ": "; for Content-Length the value begins 18 characters after
  // the match.
  std::string header(const std::string& name) const {
    auto lower = lowerText(head);
    auto at = lower.find("\r\n" + lowerText(name) + ": ");
    if (at == std::string::npos) return "<none>";
    auto start = at + name.size() + 4;
    return head.substr(start, head.find("\r\n", start) - start);
  }
};

// Sends one request and reads until the server closes the connection.
RawAnswer rawGet(int port, const std::string& target, const std::string& extra = "") {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  RawAnswer a;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return a;
  }
  // extra must consist of whole header lines, each ending in "\r\n", because the "\r\n" added
  // after it forms the blank line that ends the request.
  std::string req = "GET " + target + " HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n";
  (void)!write(fd, req.data(), req.size());
  std::string all;
  char buf[4096];
  // Only the closing of the connection or an error ends this loop, so it depends on keepAlive
  // staying off in the server.
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) all.append(buf, static_cast<size_t>(n));
  close(fd);
  auto end = all.find("\r\n\r\n");
  if (end == std::string::npos) return a;
  // Keeps the line break of the last header, so that header() finds an end for its value too.
  a.head = all.substr(0, end + 2);
  a.body = all.substr(end + 4);
  // "HTTP/1.1 " is 9 characters long, so the three status digits start at index 9.
  a.status = std::stoi(all.substr(9, 3));
  return a;
}

struct WireCase {
  const char* name;
  Reply reply;
  const char* range;  // request's Range header, "" for none
  int status;
  const char* contentLength;  // "<none>" when absent
  const char* contentRange;
  const char* body;
};

TEST(TestServerWire, AnswersAsScripted) {
  const std::string ten = "0123456789";
  // Expected lengths are those announced, which may differ from the bytes received. In "cut inside
  // a range", bytes=5- selects 5 of the 10 bytes, so the headers say 5 and 5-9/10, yet only "56"
  // arrives before the connection closes.
  const WireCase cases[] = {
      {"whole body", Reply::ok(ten), "", 200, "10", "<none>", "0123456789"},
      {"open range", Reply::ok(ten), "bytes=3-", 206, "7", "bytes 3-9/10", "3456789"},
      {"closed range", Reply::ok(ten), "bytes=2-4", 206, "3", "bytes 2-4/10", "234"},
      {"range at the end", Reply::ok(ten), "bytes=10-", 416, "0", "bytes */10", ""},
      {"range ignored", Reply::ok(ten).ignoreRange(), "bytes=3-", 200, "10", "<none>", ten.c_str()},
      {"cut short", Reply::ok(ten).cutAfter(4), "", 200, "10", "<none>", "0123"},
      {"cut inside a range", Reply::ok(ten).cutAfter(2), "bytes=5-", 206, "5", "bytes 5-9/10",
       "56"},
      {"lying Content-Range", Reply::ok(ten).header("Content-Range", "bytes 0-9/10"), "bytes=3-",
       206, "7", "bytes 0-9/10", "3456789"},
      {"announces more", Reply::ok(ten).contentLength(20), "", 200, "20", "<none>", ten.c_str()},
      {"announces less", Reply::ok(ten).header("Content-Length", "4"), "", 200, "4", "<none>",
       "0123"},
      {"no length", Reply::ok(ten).withoutLength(), "", 200, "<none>", "<none>", ten.c_str()},
      {"status with body", Reply::withStatus(503, "busy"), "bytes=3-", 503, "4", "<none>", "busy"},
      {"empty 204", Reply::withStatus(204), "", 204, "<none>", "<none>", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer server;
    server.serve("/f", c.reply);
    // An empty range sends no Range header at all, rather than one with an empty value.
    auto extra = std::string(*c.range ? "Range: " + std::string(c.range) + "\r\n" : "");
    auto a = rawGet(server.port(), "/f", extra);
    EXPECT_EQ(a.status, c.status);
    // HTTP gives a 204 no body, so its Content-Length is not compared; the other columns still
    // are.
    if (c.status != 204) {
      EXPECT_EQ(a.header("Content-Length"), c.contentLength);
    }
    EXPECT_EQ(a.header("Content-Range"), c.contentRange);
    EXPECT_EQ(a.body, c.body);
  }
}

TEST(TestServerWire, UnknownPathIs404AndEveryRequestIsLogged) {
  TestServer server;
  server.serve("/a", Reply::ok("x"));
  EXPECT_EQ(rawGet(server.port(), "/nope").status, 404);
  // The body "x" has one byte, so a range from offset 1 starts right at its end and gets 416. The
  // query must not keep "/a" from matching.
  EXPECT_EQ(rawGet(server.port(), "/a?q=1", "Range: bytes=1-\r\n").status, 416);
  auto log = server.requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].path, "/nope");
  EXPECT_EQ(log[1].path, "/a");
  EXPECT_EQ(log[1].target, "/a?q=1");
  EXPECT_EQ(log[1].range, "bytes=1-");
  // Two readings of the steady clock may be equal, hence not a strict comparison.
  EXPECT_LE(log[0].at, log[1].at);
  EXPECT_EQ(server.hits("/a"), 1);
}

TEST(TestServerWire, ScriptedAnswersFollowInOrderAndTheLastRepeats) {
  TestServer server;
  server.serve("/s", {Reply::withStatus(503), Reply::ok("abc").cutAfter(1), Reply::ok("abc")});
  EXPECT_EQ(rawGet(server.port(), "/s").status, 503);
  EXPECT_EQ(rawGet(server.port(), "/s").body, "a");
  EXPECT_EQ(rawGet(server.port(), "/s").body, "abc");
  EXPECT_EQ(rawGet(server.port(), "/s").body, "abc");
}

TEST(TestServerWire, RedirectChainEndsAtTheTarget) {
  TestServer server;
  server.serve("/end", Reply::ok("done"));
  // rawGet does not follow redirects, so each hop can be inspected by itself: the first must lead
  // to /r/1 and the last, /r/2, to the target.
  server.redirectChain("/r", 3, "/end");
  auto first = rawGet(server.port(), "/r");
  EXPECT_EQ(first.status, 302);
  EXPECT_EQ(first.header("Location"), server.url("/r/1"));
  EXPECT_EQ(rawGet(server.port(), "/r/2").header("Location"), server.url("/end"));
}

TEST(TestServerWire, FileBodyHonoursRanges) {
  // Declared before the server and so destroyed after it, which keeps the file in place for as
  // long as the server may read it.
  Sandbox box;
  auto path = box.write("big.bin", std::string(300000, 'a') + "tail");
  TestServer server;
  server.serve("/big", Reply::file(path));
  // 300000 filler bytes plus the 4 of "tail"; the range below starts at the first byte after the
  // filler.
  EXPECT_EQ(rawGet(server.port(), "/big").body.size(), 300004u);
  EXPECT_EQ(rawGet(server.port(), "/big", "Range: bytes=300000-\r\n").body, "tail");
}

TEST(TestServerTiming, StallHoldsTheBodyUntilReleased) {
  TestServer server;
  server.serve("/stall", Reply::ok("abcdef").stallAt(3));
  RawAnswer a;
  // rawGet blocks until the connection closes, so it needs its own thread while this one watches
  // the stall and releases it.
  std::thread t([&] { a = rawGet(server.port(), "/stall"); });
  // Must come before bytesSent() is read: until the answer is in its stall, fewer than 3 bytes may
  // have gone out.
  ASSERT_TRUE(server.waitForStalls(1));
  EXPECT_EQ(server.bytesSent(), 3u);
  server.release();
  // The other thread writes a, so it may be read only after the join.
  t.join();
  EXPECT_EQ(a.body, "abcdef");
}

TEST(TestServerTiming, DelaysDripsAndTimedStallsTakeTheirTime) {
  using clock = std::chrono::steady_clock;
  struct Case {
    const char* name;
    Reply reply;
    // A lower bound only, as a busy machine can add time but not take it away. For the drip, 6
    // bytes in steps of 2 make three pieces with two pauses of 60 ms between them, hence 120 ms.
    milliseconds least;
  } cases[] = {
      {"late headers", Reply::ok("x").delayHeaders(milliseconds(150)), milliseconds(150)},
      {"drip", Reply::ok("abcdef").drip(2, milliseconds(60)), milliseconds(120)},
      {"timed stall", Reply::ok("abcdef").stallAt(2, milliseconds(150)), milliseconds(150)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer server;
    server.serve("/t", c.reply);
    auto start = clock::now();
    auto a = rawGet(server.port(), "/t");
    EXPECT_GE(clock::now() - start, c.least);
    EXPECT_EQ(a.body, c.reply.body);
  }
}

TEST(TestServerTiming, StoppingDoesNotWaitForAStall) {
  auto start = std::chrono::steady_clock::now();
  // Lives outside the block below so that the server is destroyed while the request is still
  // stalled. Nothing calls release(), so only the server's stopping can end that stall.
  std::thread t;
  {
    TestServer server;
    server.serve("/stall", Reply::ok("abcdef").stallAt(1).delayHeaders(milliseconds(0)));
    // The port is copied into the lambda, so the thread holds no reference to a server that is
    // about to go away.
    t = std::thread([port = server.port()] { rawGet(port, "/stall"); });
    ASSERT_TRUE(server.waitForStalls(1));
  }
  t.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST(TestProxyWire, ForwardsAbsoluteFormRequests) {
  TestServer server;
  server.serve("/p", Reply::ok("0123456789"));
  TestProxy proxy;
  // Passing a full URL as the target puts it in the request line, which is the absolute form a
  // proxy expects. Offset 4 of ten bytes leaves the six in "456789".
  auto a = rawGet(proxy.port(), server.url("/p"), "Range: bytes=4-\r\n");
  EXPECT_EQ(a.status, 206);
  EXPECT_EQ(a.body, "456789");
  EXPECT_EQ(a.header("Content-Range"), "bytes 4-9/10");
  EXPECT_EQ(proxy.forwarded(), 1);
  EXPECT_EQ(proxy.requests()[0].path, server.url("/p"));
  // Shows that the Range header was passed on and the server itself cut the body, not the proxy.
  EXPECT_EQ(server.requests("/p")[0].range, "bytes=4-");
}

}  // namespace
}  // namespace vdh::test
