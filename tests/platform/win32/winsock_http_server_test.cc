// The Winsock server's few workers answer requests while long-lived event
// streams and idle kept-alive connections stay open, as the browser-served
// host's page keeps them.
#include "platform/win32/winsock_http_server.h"

#include <winsock2.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace vdh::win {
namespace {

using namespace std::chrono_literals;

SOCKET connectTo(int port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  DWORD limit = 5000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<u_short>(port));
  if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

// Sends a GET and reads until `until` has arrived: what came, "" on a timeout
// or a closed connection.
std::string exchange(SOCKET s, const std::string& path, const std::string& until) {
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  if (send(s, request.data(), static_cast<int>(request.size()), 0) <= 0) return "";
  std::string got;
  char chunk[4096];
  while (got.find(until) == std::string::npos) {
    const int n = recv(s, chunk, sizeof chunk, 0);
    if (n <= 0) return "";
    got.append(chunk, static_cast<size_t>(n));
  }
  return got;
}

TEST(WinsockHttpServer, StreamsAndIdleConnectionsLeaveTheWorkersFree) {
  auto server = newWinsockHttpServer();
  auto port = server->listen();
  ASSERT_TRUE(port.ok()) << port.error.text;
  std::thread serving([&] {
    server->serve([](const ServerRequest& req) {
      ServerReply r;
      r.headers = {{"Content-Type", "text/plain"}};
      if (req.path == "/stream") {
        r.stream = [](std::string& piece) {
          std::this_thread::sleep_for(20ms);
          piece = "beat\n";
          return true;
        };
      } else {
        r.body = "done";
      }
      return r;
    });
  });
  // More of each than the server has workers.
  constexpr int kEach = 12;
  std::vector<SOCKET> streams, idle;
  for (int i = 0; i < kEach; ++i) {
    streams.push_back(connectTo(port.value));
    EXPECT_NE(exchange(streams.back(), "/stream", "beat\n"), "") << "stream " << i;
  }
  for (int i = 0; i < kEach; ++i) {
    idle.push_back(connectTo(port.value));
    EXPECT_NE(exchange(idle.back(), "/", "done"), "") << "connection " << i;
  }
  SOCKET fresh = connectTo(port.value);
  EXPECT_NE(exchange(fresh, "/", "done"), "") << "a new connection";
  for (int i = 0; i < kEach; ++i) {
    EXPECT_NE(exchange(idle[i], "/again", "done"), "") << "second request on connection " << i;
  }

  const auto stopped = std::chrono::steady_clock::now();
  server->stop();
  serving.join();
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, 2s);
  for (SOCKET s : streams) {
    char rest[4096];
    int n;
    while ((n = recv(s, rest, sizeof rest, 0)) > 0) {
    }
    // Ended (closed or reset), not still running into the receive limit.
    EXPECT_TRUE(n == 0 || WSAGetLastError() != WSAETIMEDOUT) << "the stream ended";
  }
  for (SOCKET s : streams) closesocket(s);
  for (SOCKET s : idle) closesocket(s);
  closesocket(fresh);
}

}  // namespace
}  // namespace vdh::win
