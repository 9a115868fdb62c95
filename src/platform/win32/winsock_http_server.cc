#include "platform/win32/winsock_http_server.h"

#include <winsock2.h>
// winsock2.h before windows.h, which would otherwise pull in the old winsock.
#include <ws2tcpip.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <mutex>
#include <set>
#include <thread>

#include "base/text.h"
#include "base/url.h"
#include "base/worker_pool.h"
#include "platform/win32/utf16.h"

namespace vdh::win {

namespace {

constexpr size_t kMaxHeader = 64 * 1024;
// The bridge's calls are small JSON arrays; anything larger is refused.
constexpr size_t kMaxBody = 1024 * 1024;
// A worker holds a connection only while it reads one request and writes its
// answer, which on loopback takes milliseconds. A kept-alive connection waits
// for its next request in the poll loop, not on a worker, and an event stream,
// which lasts as long as its page, is written on a thread of its own (one per
// open page), so neither can starve the pool; eight workers answer a page's
// burst of file requests (a browser opens at most six connections to a host).
constexpr unsigned kWorkers = 8;

std::string socketError() {
  return systemErrorText(static_cast<unsigned long>(WSAGetLastError()));
}

const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 413:
      return "Payload Too Large";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

bool sendAll(SOCKET s, const char* data, size_t n) {
  while (n > 0) {
    const int chunk = n > 1 << 30 ? 1 << 30 : static_cast<int>(n);
    const int sent = send(s, data, chunk, 0);
    if (sent <= 0) return false;
    data += sent;
    n -= static_cast<size_t>(sent);
  }
  return true;
}

std::string trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

bool parseHead(const std::string& head, ServerRequest& r, bool& close) {
  size_t lineEnd = head.find("\r\n");
  const std::string line = head.substr(0, lineEnd);
  const size_t sp1 = line.find(' ');
  const size_t sp2 = line.find(' ', sp1 + 1);
  if (sp1 == std::string::npos || sp2 == std::string::npos) return false;
  r.method = line.substr(0, sp1);
  r.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  r.path = percentDecoded(r.target.substr(0, r.target.find_first_of("?#")));
  close = line.substr(sp2 + 1) == "HTTP/1.0";
  while (lineEnd != std::string::npos && lineEnd + 2 < head.size()) {
    const size_t from = lineEnd + 2;
    lineEnd = head.find("\r\n", from);
    const std::string field = head.substr(from, lineEnd - from);
    const size_t colon = field.find(':');
    if (colon == std::string::npos) continue;
    r.headers.emplace_back(lowerAscii(trimmed(field.substr(0, colon))),
                           trimmed(field.substr(colon + 1)));
  }
  if (lowerAscii(r.header("connection")) == "close") close = true;
  return true;
}

// Reads until `buffer` holds `want` bytes; false when the connection ended.
bool fill(SOCKET s, std::string& buffer, size_t want) {
  char chunk[8192];
  while (buffer.size() < want) {
    const int got = recv(s, chunk, sizeof(chunk), 0);
    if (got <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(got));
  }
  return true;
}

std::string headOf(const ServerReply& r) {
  std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) + "\r\n";
  for (const auto& [name, value] : r.headers) head += name + ": " + value + "\r\n";
  return head;
}

// A reply with a body; true when the connection stays open for another request.
bool sendPlain(SOCKET s, const ServerRequest& req, const ServerReply& r, bool close) {
  std::string head = headOf(r);
  if (r.status != 204 && r.status != 304) {
    head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
  }
  head += close ? "Connection: close\r\n\r\n" : "\r\n";
  if (!sendAll(s, head.data(), head.size())) return false;
  if (req.method != "HEAD" && !sendAll(s, r.body.data(), r.body.size())) return false;
  return !close;
}

// A stream ends its connection: the page opens a new one when it wants more.
void sendStream(SOCKET s, ServerReply& r) {
  const std::string head = headOf(r) + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  if (!sendAll(s, head.data(), head.size())) return;
  std::string piece;
  while (r.stream(piece)) {
    if (piece.empty()) continue;
    char size[20];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    const std::string frame = size + piece + "\r\n";
    if (!sendAll(s, frame.data(), frame.size())) return;
    piece.clear();
  }
  sendAll(s, "0\r\n\r\n", 5);
}

struct Connection {
  SOCKET socket = INVALID_SOCKET;
  std::string buffer;  // received bytes not yet taken by a request
};

enum class Read { Request, Refused, Ended };

// The connection's next request, or the refusal to send for it.
Read readRequest(Connection& c, ServerRequest& req, ServerReply& refusal, bool& close) {
  size_t end;
  while ((end = c.buffer.find("\r\n\r\n")) == std::string::npos) {
    if (c.buffer.size() > kMaxHeader || !fill(c.socket, c.buffer, c.buffer.size() + 1)) {
      return Read::Ended;
    }
  }
  const bool parsed = parseHead(c.buffer.substr(0, end + 2), req, close);
  c.buffer.erase(0, end + 4);
  if (!parsed || !req.header("transfer-encoding").empty()) {
    refusal.status = 400;
    close = true;
    return Read::Refused;
  }
  const size_t length = std::strtoull(req.header("content-length").c_str(), nullptr, 10);
  if (length > kMaxBody) {
    refusal.status = 413;
    close = true;
    return Read::Refused;
  }
  if (!fill(c.socket, c.buffer, length)) return Read::Ended;
  req.body = c.buffer.substr(0, length);
  c.buffer.erase(0, length);
  return Read::Request;
}

SOCKET loopbackSocket(int type, int port) {
  SOCKET s = socket(AF_INET, type, type == SOCK_STREAM ? IPPROTO_TCP : IPPROTO_UDP);
  if (s == INVALID_SOCKET) return s;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<u_short>(port));
  if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

int boundPort(SOCKET s) {
  sockaddr_in addr{};
  int len = sizeof(addr);
  if (getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
  return ntohs(addr.sin_port);
}

// Waiting connections and the listener are watched by one poll loop; a pool of
// workers answers the requests that arrive on them.
class WinsockHttpServer final : public HttpServer {
 public:
  WinsockHttpServer() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }

  ~WinsockHttpServer() override {
    stop();
    closeSocket(listener_);
    closeSocket(wakeIn_);
    closeSocket(wakeOut_);
    // WSACleanup is left out: the process's end releases Winsock anyway.
  }

  Result<int> listen(int port) override {
    listener_ = loopbackSocket(SOCK_STREAM, port);
    const int bound = listener_ == INVALID_SOCKET ? 0 : boundPort(listener_);
    if (bound == 0 || ::listen(listener_, SOMAXCONN) != 0 || !openWake()) {
      auto failure = Result<int>::failure(
          Error::plain("listen tcp 127.0.0.1:" + std::to_string(port) + ": " + socketError()));
      closeSocket(listener_);
      return failure;
    }
    return Result<int>::success(bound);
  }

  void serve(Handler handler) override {
    if (listener_ == INVALID_SOCKET) return;
    {
      // Gone at the end of this block, once what was handed over has been
      // answered, which a stopped server's closed connections make quick.
      WorkerPool workers(kWorkers);
      pollLoop(workers, handler);
    }
    joinStreams();
    closeSocket(listener_);
    for (auto& c : takeIdle()) release(c);
  }

  void stop() override {
    {
      std::lock_guard lock(mu_);
      if (stopped_) return;
      stopped_ = true;
      for (SOCKET c : open_) shutdown(c, SD_BOTH);
    }
    wake();
  }

 private:
  struct StreamThread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
  };

  static void closeSocket(SOCKET& s) {
    if (s != INVALID_SOCKET) closesocket(s);
    s = INVALID_SOCKET;
  }

  // A datagram socket pair on loopback whose arrival wakes the poll loop.
  bool openWake() {
    wakeIn_ = loopbackSocket(SOCK_DGRAM, 0);
    if (wakeIn_ == INVALID_SOCKET) return false;
    u_long nonBlocking = 1;
    ioctlsocket(wakeIn_, FIONBIO, &nonBlocking);
    wakeOut_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<u_short>(boundPort(wakeIn_)));
    return wakeOut_ != INVALID_SOCKET &&
           connect(wakeOut_, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0;
  }

  void wake() {
    if (wakeOut_ != INVALID_SOCKET) send(wakeOut_, "w", 1, 0);
  }

  void drainWake() {
    char bytes[64];
    while (recv(wakeIn_, bytes, sizeof bytes, 0) > 0) {
    }
  }

  // Accepts connections and hands every connection with something to read to
  // the workers, until stop().
  void pollLoop(WorkerPool& workers, const Handler& handler) {
    std::vector<Connection> watched;
    std::vector<WSAPOLLFD> fds;
    for (;;) {
      {
        std::lock_guard lock(mu_);
        if (stopped_) break;
        for (auto& c : idle_) watched.push_back(std::move(c));
        idle_.clear();
      }
      fds.assign({{listener_, POLLRDNORM, 0}, {wakeIn_, POLLRDNORM, 0}});
      for (const auto& c : watched) fds.push_back({c.socket, POLLRDNORM, 0});
      if (WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), -1) == SOCKET_ERROR) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      if (fds[1].revents) drainWake();
      std::vector<Connection> readable;
      for (size_t i = watched.size(); i-- > 0;) {
        if (fds[i + 2].revents == 0) continue;
        readable.push_back(std::move(watched[i]));
        watched.erase(watched.begin() + static_cast<std::ptrdiff_t>(i));
      }
      if (fds[0].revents) accepted(readable);
      for (auto& c : readable) {
        workers.submit([this, &handler, c = std::move(c)] { answer(c, handler); });
      }
    }
    for (auto& c : watched) release(c);
  }

  void accepted(std::vector<Connection>& readable) {
    SOCKET s = accept(listener_, nullptr, nullptr);
    if (s == INVALID_SOCKET) return;
    std::lock_guard lock(mu_);
    if (stopped_) {
      closesocket(s);
      return;
    }
    open_.insert(s);
    readable.push_back({s, {}});
  }

  // Answers the connection's requests until it has none waiting, ends or
  // becomes a stream.
  void answer(Connection c, const Handler& handler) {
    for (;;) {
      ServerRequest req;
      ServerReply reply;
      bool close = false;
      const Read read = readRequest(c, req, reply, close);
      if (read == Read::Ended) return release(c);
      if (read == Read::Request) reply = handler(req);
      if (reply.stream) return startStream(std::move(c), std::move(reply));
      const bool again = sendPlain(c.socket, req, reply, close);
      if (reply.done) reply.done();
      if (!again) return release(c);
      if (c.buffer.find("\r\n\r\n") == std::string::npos) return park(std::move(c));
    }
  }

  // Back to the poll loop, to wait for the connection's next request.
  void park(Connection c) {
    {
      std::lock_guard lock(mu_);
      if (!stopped_) {
        idle_.push_back(std::move(c));
        c.socket = INVALID_SOCKET;
      }
    }
    if (c.socket != INVALID_SOCKET) return release(c);
    wake();
  }

  void startStream(Connection c, ServerReply reply) {
    std::lock_guard lock(mu_);
    reapStreams();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread t([this, c = std::move(c), reply = std::move(reply), ended]() mutable {
      sendStream(c.socket, reply);
      if (reply.done) reply.done();
      release(c);
      *ended = true;
    });
    streams_.push_back({std::move(t), ended});
  }

  // Joins the stream threads that have ended; the caller holds mu_.
  void reapStreams() {
    for (auto it = streams_.begin(); it != streams_.end();) {
      if (!*it->ended) {
        ++it;
        continue;
      }
      it->thread.join();
      it = streams_.erase(it);
    }
  }

  // The connections answered after the poll loop's last look.
  std::vector<Connection> takeIdle() {
    std::lock_guard lock(mu_);
    std::vector<Connection> idle = std::move(idle_);
    idle_.clear();
    return idle;
  }

  void joinStreams() {
    std::list<StreamThread> all;
    {
      std::lock_guard lock(mu_);
      all.swap(streams_);
    }
    for (auto& s : all) s.thread.join();
  }

  void release(Connection& c) {
    {
      std::lock_guard lock(mu_);
      open_.erase(c.socket);
    }
    closeSocket(c.socket);
  }

  SOCKET listener_ = INVALID_SOCKET;
  SOCKET wakeIn_ = INVALID_SOCKET;
  SOCKET wakeOut_ = INVALID_SOCKET;
  std::mutex mu_;
  std::vector<Connection> idle_;  // answered, for the poll loop to watch
  std::set<SOCKET> open_;         // every accepted connection not yet closed
  std::list<StreamThread> streams_;
  bool stopped_ = false;
};

}  // namespace

std::unique_ptr<HttpServer> newWinsockHttpServer() {
  return std::make_unique<WinsockHttpServer>();
}

}  // namespace vdh::win
