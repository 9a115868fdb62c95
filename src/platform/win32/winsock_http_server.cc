#include "platform/win32/winsock_http_server.h"

#include <winsock2.h>
// winsock2.h before windows.h, which would otherwise pull in the old winsock.
#include <ws2tcpip.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>

#include "base/detached_thread.h"
#include "base/text.h"
#include "base/url.h"
#include "platform/win32/utf16.h"

namespace vdh::win {

namespace {

constexpr size_t kMaxHeader = 64 * 1024;
// The bridge's calls are small JSON arrays; anything larger is refused.
constexpr size_t kMaxBody = 1024 * 1024;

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

bool parseHead(const std::string& head, HttpRequest& r, bool& close) {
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

bool sendReply(SOCKET s, const HttpRequest& req, HttpReply& r, bool close) {
  std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) + "\r\n";
  for (const auto& [name, value] : r.headers) head += name + ": " + value + "\r\n";
  if (r.stream) {
    head += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    if (!sendAll(s, head.data(), head.size())) return false;
    std::string piece;
    while (r.stream(piece)) {
      if (piece.empty()) continue;
      char size[20];
      std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
      const std::string frame = size + piece + "\r\n";
      if (!sendAll(s, frame.data(), frame.size())) return false;
      piece.clear();
    }
    // A stream ends its connection: the page opens a new one when it wants more.
    sendAll(s, "0\r\n\r\n", 5);
    return false;
  }
  if (r.status != 204 && r.status != 304) {
    head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
  }
  head += close ? "Connection: close\r\n\r\n" : "\r\n";
  if (!sendAll(s, head.data(), head.size())) return false;
  if (req.method != "HEAD" && !sendAll(s, r.body.data(), r.body.size())) return false;
  return !close;
}

// One connection, answered request by request until either side closes it.
void serveConnection(SOCKET s, const WinsockHttpServer::Handler& handler) {
  std::string buffer;
  for (;;) {
    size_t end;
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
      if (buffer.size() > kMaxHeader || !fill(s, buffer, buffer.size() + 1)) return;
    }
    HttpRequest req;
    bool close = false;
    const bool parsed = parseHead(buffer.substr(0, end + 2), req, close);
    buffer.erase(0, end + 4);
    HttpReply reply;
    if (!parsed || !req.header("transfer-encoding").empty()) {
      reply.status = 400;
      close = true;
    } else {
      const size_t length = std::strtoull(req.header("content-length").c_str(), nullptr, 10);
      if (length > kMaxBody) {
        reply.status = 413;
        close = true;
      } else {
        if (!fill(s, buffer, length)) return;
        req.body = buffer.substr(0, length);
        buffer.erase(0, length);
        reply = handler(req);
      }
    }
    const bool again = sendReply(s, req, reply, close);
    if (reply.done) reply.done();
    if (!again) return;
  }
}

}  // namespace

std::optional<std::string> HttpRequest::findHeader(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (n == name) return v;
  }
  return std::nullopt;
}

std::string HttpRequest::header(std::string_view name) const {
  return findHeader(name).value_or("");
}

std::string HttpRequest::queryParam(std::string_view name) const {
  const size_t q = target.find('?');
  if (q == std::string::npos) return "";
  std::string_view query(target);
  query.remove_prefix(q + 1);
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const size_t eq = pair.find('=');
    if (percentDecoded(pair.substr(0, eq)) == name) {
      return eq == std::string_view::npos ? "" : percentDecoded(pair.substr(eq + 1));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return "";
}

// Lives as long as the longest of the server and its connection threads.
struct WinsockHttpServer::Shared {
  std::atomic<SOCKET> listener{INVALID_SOCKET};
  bool started = false;
  std::mutex mu;
  std::set<SOCKET> open;
  bool stopped = false;

  bool adopt(SOCKET s) {
    std::lock_guard lock(mu);
    if (stopped) return false;
    open.insert(s);
    return true;
  }
  void release(SOCKET s) {
    {
      std::lock_guard lock(mu);
      open.erase(s);
    }
    closesocket(s);
  }
};

WinsockHttpServer::WinsockHttpServer() : shared_(std::make_shared<Shared>()) {
  WSADATA data;
  shared_->started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

WinsockHttpServer::~WinsockHttpServer() {
  stop();
  // WSACleanup is left out: connection threads may still be closing their
  // sockets, and the process's end releases Winsock anyway.
}

Result<int> WinsockHttpServer::listen() {
  auto fail = [] {
    return Result<int>::failure(Error::plain("listen tcp 127.0.0.1:0: " + socketError()));
  };
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return fail();
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  int len = sizeof(addr);
  if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      ::listen(s, SOMAXCONN) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    auto result = fail();
    closesocket(s);
    return result;
  }
  shared_->listener = s;
  return Result<int>::success(ntohs(addr.sin_port));
}

void WinsockHttpServer::serve(Handler handler) {
  auto shared = shared_;
  for (;;) {
    const SOCKET listener = shared->listener;
    if (listener == INVALID_SOCKET) return;
    SOCKET client = accept(listener, nullptr, nullptr);
    if (client == INVALID_SOCKET) {
      if (shared->listener == INVALID_SOCKET) return;
      continue;
    }
    if (!shared->adopt(client)) {
      closesocket(client);
      return;
    }
    runDetached([shared, client, handler] {
      serveConnection(client, handler);
      shared->release(client);
    });
  }
}

void WinsockHttpServer::stop() {
  const SOCKET s = shared_->listener.exchange(INVALID_SOCKET);
  if (s != INVALID_SOCKET) closesocket(s);
  std::lock_guard lock(shared_->mu);
  shared_->stopped = true;
  for (SOCKET c : shared_->open) shutdown(c, SD_BOTH);
}

}  // namespace vdh::win
