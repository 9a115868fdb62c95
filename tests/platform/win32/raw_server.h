#pragma once
// A scripted HTTP server on 127.0.0.1 for the WinHTTP tests: each connection's
// request heads are recorded and answered by the test's own function, which
// writes raw bytes, stalls or closes as the case needs.

#include <winsock2.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vdh::test {

class RawServer {
 public:
  // Gets the request head (up to the blank line); returns false to close the connection.
  using Respond = std::function<bool(const std::string& head, SOCKET s)>;

  explicit RawServer(Respond respond);
  ~RawServer();
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path) const;
  std::vector<std::string> heads();

  static bool sendText(SOCKET s, const std::string& text);
  // Keeps the connection open without answering until the client leaves or
  // the server ends; returns false, closing the connection.
  bool hold(SOCKET s);

 private:
  void acceptLoop();
  void serve(SOCKET s);

  Respond respond_;
  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mu_;
  std::vector<std::string> heads_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace vdh::test
