// Debian packages cpp-httplib as a compiled library with a declarations-only
// header, so the cross build has no httplib to link against. The page server
// needs little (GET and HEAD of a few files, one request per connection), so
// this small winsock server stands in for it on Windows.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <string>
#include <system_error>
#include <thread>

#include "platform/loopback_server.h"

namespace vdh {

namespace {

constexpr size_t kMaxRequestHead = 64 * 1024;

std::string socketError() {
  return std::system_category().message(WSAGetLastError());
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

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool sendAll(SOCKET s, const char* data, size_t n) {
  while (n > 0) {
    int chunk = n > (1 << 20) ? (1 << 20) : static_cast<int>(n);
    int sent = send(s, data, chunk, 0);
    if (sent <= 0) return false;
    data += sent;
    n -= static_cast<size_t>(sent);
  }
  return true;
}

// Reads up to the blank line that ends the request head; "" when the peer went away.
std::string readHead(SOCKET s) {
  std::string head;
  char buf[4096];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequestHead) {
    int n = recv(s, buf, sizeof buf, 0);
    if (n <= 0) return "";
    head.append(buf, static_cast<size_t>(n));
  }
  return head;
}

void reply(SOCKET s, const UiResponse& r, bool withBody) {
  std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) + "\r\n";
  head += "Content-Type: " + r.contentType + "\r\n";
  head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
  if (!r.location.empty()) head += "Location: " + r.location + "\r\n";
  head += "Connection: close\r\n\r\n";
  if (sendAll(s, head.data(), head.size()) && withBody) sendAll(s, r.body.data(), r.body.size());
}

void serveConnection(SOCKET s, const LoopbackServer::Handler& handler) {
  std::string head = readHead(s);
  if (head.empty()) return;
  size_t lineEnd = head.find("\r\n");
  std::string line = head.substr(0, lineEnd);
  size_t sp1 = line.find(' ');
  size_t sp2 = line.find(' ', sp1 + 1);
  if (sp1 == std::string::npos || sp2 == std::string::npos) {
    reply(s, {400, "text/plain; charset=utf-8", "bad request\n", ""}, true);
    return;
  }
  std::string method = line.substr(0, sp1);
  std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  if (method != "GET" && method != "HEAD") {
    reply(s, {405, "text/plain; charset=utf-8", "method not allowed\n", ""}, true);
    return;
  }
  target = target.substr(0, target.find_first_of("?#"));
  reply(s, handler(percentDecode(target)), method == "GET");
  shutdown(s, SD_SEND);
}

}  // namespace

struct LoopbackServer::Impl {
  bool wsa = false;
  SOCKET listener = INVALID_SOCKET;
  std::atomic<bool> stopping{false};
};

LoopbackServer::LoopbackServer() : impl_(std::make_unique<Impl>()) {
  WSADATA data;
  impl_->wsa = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

LoopbackServer::~LoopbackServer() {
  stop();
  if (impl_->wsa) WSACleanup();
}

Result<int> LoopbackServer::listen() {
  auto fail = [](const std::string& text) {
    return Result<int>::failure(Error::plain("listen tcp 127.0.0.1:0: " + text));
  };
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return fail(socketError());
  // No other program may bind the same port while the launcher holds it.
  BOOL yes = TRUE;
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(s, SOMAXCONN) != 0) {
    std::string text = socketError();
    closesocket(s);
    return fail(text);
  }
  int len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  impl_->listener = s;
  return Result<int>::success(ntohs(addr.sin_port));
}

void LoopbackServer::serve(Handler handler) {
  while (!impl_->stopping) {
    SOCKET c = accept(impl_->listener, nullptr, nullptr);
    if (c == INVALID_SOCKET) {
      if (impl_->stopping || WSAGetLastError() == WSAENOTSOCK) return;
      continue;
    }
    std::thread([c, handler] {
      serveConnection(c, handler);
      closesocket(c);
    }).detach();
  }
}

void LoopbackServer::stop() {
  if (impl_->stopping.exchange(true)) return;
  if (impl_->listener != INVALID_SOCKET) closesocket(impl_->listener);
}

}  // namespace vdh
