#pragma once
// A real HTTP/1.1 server on 127.0.0.1 (random port) whose answers a test
// scripts per path, with the faults a download must survive: bodies that break
// off, stall or drip, late headers, redirect chains, lying headers, ranges
// honoured or ignored. Plus a tiny forward proxy for plain-http requests.
//
//   TestServer server;                                  // listening once built
//   server.serve("/a.bin", Reply::ok(bytes));           // every answer alike
//   server.serve("/pkg", {Reply::withStatus(503),           // 1st answer
//                         Reply::ok(bytes).cutAfter(10),// 2nd: 10 bytes, then closed
//                         Reply::ok(bytes)});           // 3rd and later
//   server.redirectChain("/r", 3, "/a.bin");            // /r -> /r/1 -> /r/2 -> /a.bin
//   client.get(server.url("/pkg"), ...);
//   EXPECT_EQ(server.hits("/pkg"), 3);
//   EXPECT_EQ(server.requests("/pkg")[2].range, "bytes=10-");
//
// Paths are matched exactly (without the query); any other path gets 404.
// Bodies are sent as application/octet-stream, never compressed. Limits count
// body bytes of this answer: with a range, cutAfter(10) sends 10 bytes of it.
// A stall without a duration lasts until release() or until the server stops;
// stopping never waits for a stalled or delayed answer.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vdh::test {

using std::chrono::milliseconds;
using ResponseHeaders = std::vector<std::pair<std::string, std::string>>;

// What one answer does. Build with the factories, refine with the setters:
//   Reply::ok(body).stallAt(100).drip(10, 5ms)
struct Reply {
  int status = 200;
  std::string body;
  std::string bodyFile;  // when set, the body is this file's content (streamed)
  std::string location;  // Location header (redirects)

  // A "Range: bytes=N-" or "bytes=N-M" request on a 200 reply gets 206 with
  // Content-Range, or 416 when N lies at or past the end. Off: 200, whole body.
  bool honourRange = true;
  ResponseHeaders headers;  // added last; a Content-Range here replaces ours

  std::optional<uint64_t> announcedLength;  // Content-Length that differs from the body
  bool noLength = false;          // no Content-Length: the body ends when the connection closes
  std::optional<uint64_t> cutAt;  // close the connection after this many bytes
  std::optional<uint64_t> stallAtByte;      // stop sending after this many bytes...
  std::optional<milliseconds> stallLength;  // ...for this long (none: until release())
  size_t dripBytes = 0;                     // send this many bytes...
  milliseconds dripEvery{0};                // ...every interval
  milliseconds headerDelay{0};              // wait before the status line goes out

  static Reply ok(std::string body);
  static Reply file(std::string path);
  static Reply withStatus(int code, std::string body = "");
  static Reply redirect(std::string location, int code = 302);

  Reply& ignoreRange();
  Reply& header(std::string name, std::string value);
  // Announce n whatever the body is: a longer body is sent up to n bytes, a
  // shorter one ends by closing the connection. Same as header("Content-Length", n).
  Reply& contentLength(uint64_t n);
  Reply& withoutLength();
  Reply& cutAfter(uint64_t n);  // announce the whole body (or range), send n bytes, close
  Reply& stallAt(uint64_t n, std::optional<milliseconds> d = std::nullopt);
  Reply& drip(size_t bytes, milliseconds every);
  Reply& delayHeaders(milliseconds d);
};

struct LoggedRequest {
  std::string method;
  std::string path;    // as requested: absolute-form for proxied requests
  std::string target;  // path with query
  std::string range;   // the Range header, "" when none
  ResponseHeaders headers;
  std::chrono::steady_clock::time_point at;
  int remotePort = 0;  // the client's side of the connection: equal ports, reused connection
};

class TestServer {
 public:
  TestServer();  // listening when the constructor returns
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  int port() const;
  std::string origin() const;                      // "http://127.0.0.1:PORT"
  std::string url(const std::string& path) const;  // origin() + path

  // Answer k (from 0) of `path` follows replies[k], the last one repeating.
  void serve(const std::string& path, std::vector<Reply> replies);
  void serve(const std::string& path, Reply reply);
  // `hops` redirects (302) from `path` through path/1 ... path/(hops-1) to `target`
  // (a path on this server or an absolute URL).
  void redirectChain(const std::string& path, int hops, const std::string& target);

  // Ends every stall that waits for a release, now and those already waiting.
  void release();
  // Connections may serve several requests (off by default, so that stopping
  // never waits for an idle connection the client keeps open).
  void keepAlive(bool on);

  std::vector<LoggedRequest> requests(const std::string& path = "") const;
  int hits(const std::string& path) const;
  // Waits until `path` was asked `n` times; false on time-out.
  bool waitForHits(const std::string& path, int n, milliseconds limit = milliseconds(5000)) const;
  // Waits until `n` answers are inside a stall at the same time; false on time-out.
  bool waitForStalls(int n, milliseconds limit = milliseconds(5000)) const;
  uint64_t bytesSent() const;  // body bytes written so far, all answers together

  void stop();  // also done by the destructor

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// A forward proxy for plain http: takes absolute-form requests
// ("GET http://127.0.0.1:PORT/x HTTP/1.1"), fetches them and passes the answer
// back. Point HTTP_PROXY at url(). Every request is answered from 127.0.0.1 at
// the port it names, so a test may use a made-up host name (which only the
// proxy can "resolve") to tell proxied requests from direct ones.
class TestProxy {
 public:
  TestProxy();
  ~TestProxy();
  TestProxy(const TestProxy&) = delete;
  TestProxy& operator=(const TestProxy&) = delete;

  int port() const;
  std::string url() const;  // "http://127.0.0.1:PORT"
  int forwarded() const;    // requests that went through
  std::vector<LoggedRequest> requests() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace vdh::test
