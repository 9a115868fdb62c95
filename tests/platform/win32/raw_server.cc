/*
 * Accepts loopback connections on one thread and gives each its own thread, which cuts the
 * incoming bytes into request heads, records them and passes them to the test's function. That
 * function's result decides whether the connection goes on. mu_ guards the recorded heads and the
 * thread list, and stopping_ ends the accept loop and hold().
 */
#include "platform/win32/raw_server.h"

namespace vdh::test {

RawServer::RawServer(Respond respond) : respond_(std::move(respond)) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof(addr);
  // The port in addr is still 0, so the system picks a free one, which getsockname() then reports.
  bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  listen(listener_, SOMAXCONN);
  getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

RawServer::~RawServer() {
  // Set before the listener is closed: the close makes accept() fail, and the loop must then find
  // the flag to leave. The acceptor is joined before threads_ is walked, since it may add to it
  // until then.
  stopping_ = true;
  closesocket(listener_);
  acceptor_.join();
  for (auto& t : threads_) t.join();
  WSACleanup();
}

std::string RawServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> RawServer::heads() {
  std::lock_guard lock(mu_);
  return heads_;
}

bool RawServer::sendText(SOCKET s, const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    const int n = send(s, text.data() + at, static_cast<int>(text.size() - at), 0);
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

bool RawServer::hold(SOCKET s) {
  // Polled rather than blocking: Wine does not wake a blocked recv() when the
  // socket is shut down from another thread.
  while (!stopping_) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval slice{0, 50 * 1000};
    if (select(0, &readable, nullptr, nullptr, &slice) > 0) {
      char c;
      if (recv(s, &c, 1, 0) <= 0) return false;
    }
  }
  return false;
}

void RawServer::acceptLoop() {
  while (!stopping_) {
    SOCKET s = accept(listener_, nullptr, nullptr);
    if (s == INVALID_SOCKET) continue;
    std::lock_guard lock(mu_);
    threads_.emplace_back([this, s] {
      serve(s);
      closesocket(s);
    });
  }
}

void RawServer::serve(SOCKET s) {
  std::string buffer;
  char chunk[4096];
  for (;;) {
    size_t end;
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
      const int n = recv(s, chunk, sizeof(chunk), 0);
      if (n <= 0) return;
      buffer.append(chunk, static_cast<size_t>(n));
    }
    // For "GET / HTTP/1.1" and a blank line, end is 14: the head keeps 16 characters with its line
    // break, and 18 leave the buffer. Later bytes stay for the next round.
    const std::string head = buffer.substr(0, end + 2);
    buffer.erase(0, end + 4);
    {
      std::lock_guard lock(mu_);
      heads_.push_back(head);
    }
    if (!respond_(head, s)) return;
  }
}

}  // namespace vdh::test
