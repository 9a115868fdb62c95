// The loopback page server on winsock. Debian ships cpp-httplib only as a
// Linux library, so the cross build has none; the page server needs little
// (GET and HEAD of static content), and this small server covers exactly that.

#include <winsock2.h>
// winsock2.h before windows.h, which would otherwise pull in the old winsock.
#include <ws2tcpip.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/loopback_server.h"
#include "platform/win32/utf16.h"

namespace vdh {

namespace {

constexpr size_t kMaxHeader = 64 * 1024;

std::string socketError() {
  return win::systemErrorText(static_cast<unsigned long>(WSAGetLastError()));
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string urlDecodedPath(const std::string& target) {
  const std::string raw = target.substr(0, target.find_first_of("?#"));
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '%' && i + 2 < raw.size() && hexValue(raw[i + 1]) >= 0 &&
        hexValue(raw[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2]));
      i += 2;
    } else {
      out += raw[i];
    }
  }
  return out;
}

const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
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

std::string lowerAscii(std::string s) {
  for (auto& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

struct Request {
  std::string method;
  std::string target;
  bool close = false;
  size_t bodyLength = 0;
};

bool parseHead(const std::string& head, Request& r) {
  const size_t lineEnd = head.find("\r\n");
  const std::string line = head.substr(0, lineEnd);
  const size_t sp1 = line.find(' ');
  const size_t sp2 = line.find(' ', sp1 + 1);
  if (sp1 == std::string::npos || sp2 == std::string::npos) return false;
  r.method = line.substr(0, sp1);
  r.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  r.close = line.substr(sp2 + 1) == "HTTP/1.0";
  const std::string lower = lowerAscii(head);
  if (lower.find("\r\nconnection: close") != std::string::npos) r.close = true;
  const size_t cl = lower.find("\r\ncontent-length:");
  if (cl != std::string::npos) r.bodyLength = std::strtoull(lower.c_str() + cl + 17, nullptr, 10);
  return true;
}

// One connection, answered request by request until the client closes it.
void serveConnection(SOCKET s, const LoopbackServer::Handler& handler) {
  std::string buffer;
  char chunk[8192];
  for (;;) {
    size_t end;
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
      if (buffer.size() > kMaxHeader) return;
      const int got = recv(s, chunk, sizeof(chunk), 0);
      if (got <= 0) return;
      buffer.append(chunk, static_cast<size_t>(got));
    }
    Request req;
    const bool parsed = parseHead(buffer.substr(0, end + 2), req);
    buffer.erase(0, end + 4);
    // A request body means nothing to a static page server; skip it.
    while (buffer.size() < req.bodyLength) {
      const int got = recv(s, chunk, sizeof(chunk), 0);
      if (got <= 0) return;
      buffer.append(chunk, static_cast<size_t>(got));
    }
    buffer.erase(0, req.bodyLength);

    UiResponse r;
    if (!parsed) {
      r.status = 400;
    } else if (req.method != "GET" && req.method != "HEAD") {
      r.status = 405;
    } else {
      r = handler(urlDecodedPath(req.target));
    }
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) + "\r\n";
    if (!r.contentType.empty()) head += "Content-Type: " + r.contentType + "\r\n";
    head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    if (!r.location.empty()) head += "Location: " + r.location + "\r\n";
    if (!r.policy.empty()) head += "Content-Security-Policy: " + r.policy + "\r\n";
    head += req.close ? "Connection: close\r\n\r\n" : "\r\n";
    if (!sendAll(s, head.data(), head.size())) return;
    if (req.method != "HEAD" && !sendAll(s, r.body.data(), r.body.size())) return;
    if (req.close || !parsed) return;
  }
}

}  // namespace

struct LoopbackServer::Impl {
  std::atomic<SOCKET> listener{INVALID_SOCKET};
  bool started = false;
};

LoopbackServer::LoopbackServer() : impl_(std::make_unique<Impl>()) {
  WSADATA data;
  impl_->started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

LoopbackServer::~LoopbackServer() {
  stop();
  if (impl_->started) WSACleanup();
}

Result<int> LoopbackServer::listen() {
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
  impl_->listener = s;
  return Result<int>::success(ntohs(addr.sin_port));
}

void LoopbackServer::serve(Handler handler) {
  for (;;) {
    const SOCKET listener = impl_->listener;
    if (listener == INVALID_SOCKET) return;
    SOCKET client = accept(listener, nullptr, nullptr);
    if (client == INVALID_SOCKET) {
      if (impl_->listener == INVALID_SOCKET) return;
      continue;
    }
    std::thread([client, handler] {
      serveConnection(client, handler);
      closesocket(client);
    }).detach();
  }
}

void LoopbackServer::stop() {
  const SOCKET s = impl_->listener.exchange(INVALID_SOCKET);
  if (s != INVALID_SOCKET) closesocket(s);
}

}  // namespace vdh
