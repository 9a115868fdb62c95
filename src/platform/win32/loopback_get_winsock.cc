// One GET to a server on 127.0.0.1 over Winsock, read to the end of the connection.
#include "platform/web/web_host_os.h"

#include <winsock2.h>
// winsock2.h before windows.h, which would otherwise pull in the old winsock.
#include <ws2tcpip.h>

#include <cstdlib>

#include "base/text.h"

namespace vdh {

namespace {

// The value of header `name` (lower case) in `head`, "" when absent.
std::string headerValue(const std::string& head, const std::string& name) {
  const std::string lower = lowerAscii(head);
  const size_t at = lower.find("\r\n" + name + ":");
  if (at == std::string::npos) return "";
  size_t from = at + name.size() + 3;
  while (from < head.size() && head[from] == ' ') ++from;
  return head.substr(from, head.find("\r\n", from) - from);
}

std::optional<FetchedPage> parse(const std::string& raw) {
  const size_t end = raw.find("\r\n\r\n");
  if (raw.rfind("HTTP/1.", 0) != 0 || end == std::string::npos || raw.size() < 12) {
    return std::nullopt;
  }
  const std::string head = raw.substr(0, end + 2);
  FetchedPage page;
  page.status = std::atoi(raw.c_str() + 9);
  page.contentType = headerValue(head, "content-type");
  page.location = headerValue(head, "location");
  page.policy = headerValue(head, "content-security-policy");
  page.body = raw.substr(end + 4);
  return page;
}

}  // namespace

std::optional<FetchedPage> loopbackGet(int port, const std::string& target) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return std::nullopt;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<u_short>(port));
  std::string raw;
  if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
    // HTTP/1.0 with Connection: close, so the answer ends with the connection.
    const std::string request = "GET " + target +
                                " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nConnection: close\r\n\r\n";
    if (send(s, request.data(), static_cast<int>(request.size()), 0) ==
        static_cast<int>(request.size())) {
      char chunk[16384];
      int got;
      while ((got = recv(s, chunk, sizeof chunk, 0)) > 0)
        raw.append(chunk, static_cast<size_t>(got));
    }
  }
  closesocket(s);
  return parse(raw);
}

}  // namespace vdh
