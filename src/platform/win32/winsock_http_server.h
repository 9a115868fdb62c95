#pragma once
// A small HTTP/1.1 server on the IPv4 loopback interface over Winsock: requests
// with their headers and body, answers with a body or as a stream of chunks.
// It carries the page server and the browser-served host on Windows, where
// Debian's cpp-httplib (a Linux-only library) is not available.
//
//   WinsockHttpServer server;
//   auto port = server.listen();           // 127.0.0.1:0
//   runDetached([&] { server.serve(handler); });
//   ...
//   server.stop();                         // also ends every open connection

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace vdh::win {

struct HttpRequest {
  std::string method;
  std::string target;                                        // as sent: path and query
  std::string path;                                          // URL-decoded, without the query
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;

  // "" when absent; `name` in lower case.
  std::string header(std::string_view name) const;
  // nullopt when absent (an empty value is present); `name` in lower case.
  std::optional<std::string> findHeader(std::string_view name) const;
  // The URL-decoded value of a query parameter, "" when absent.
  std::string queryParam(std::string_view name) const;
};

struct HttpReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // When set, the body goes out chunked: each call fills the next piece, and
  // false (or a piece the client no longer takes) ends the reply.
  std::function<bool(std::string& piece)> stream;
  // Called once the reply has ended, sent or not.
  std::function<void()> done;
};

class WinsockHttpServer {
 public:
  using Handler = std::function<HttpReply(const HttpRequest&)>;

  WinsockHttpServer();
  ~WinsockHttpServer();
  WinsockHttpServer(const WinsockHttpServer&) = delete;
  WinsockHttpServer& operator=(const WinsockHttpServer&) = delete;

  // Opens the listener on 127.0.0.1 with a system-chosen port.
  Result<int> listen();
  // Answers requests, each connection on a thread of its own, until stop().
  void serve(Handler handler);
  // Any thread: closes the listener and shuts every open connection, so that
  // neither a kept-alive connection nor a stream holds anything back.
  void stop();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace vdh::win
