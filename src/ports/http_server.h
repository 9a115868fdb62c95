#pragma once
// The HTTP-server facility: a small HTTP/1.1 server on the IPv4 loopback
// interface that routes every request through one handler and answers with a
// body or a stream of chunks. It carries the launcher's page server and the
// browser-served host.
//
//   std::unique_ptr<HttpServer> server = platform.createHttpServer();
//   auto port = server->listen();           // 127.0.0.1, a port the system picks
//   if (!port.ok()) ... port.error.text ...
//   std::thread serving([&] { server->serve(handler); });
//   ...
//   server->stop();                         // any thread; ends open connections too
//   serving.join();

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/embedded_files.h"
#include "base/error.h"

namespace vdh {

struct ServerRequest {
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

struct ServerReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // When set, the body goes out chunked and ends the connection: each call
  // fills the next piece, and false (or a piece the client no longer takes)
  // ends the reply. Streams are long-lived (the page's event stream).
  std::function<bool(std::string& piece)> stream;
  // Called once the server is done with the reply, sent or not.
  std::function<void()> done;
};

class HttpServer {
 public:
  using Handler = std::function<ServerReply(const ServerRequest&)>;

  virtual ~HttpServer() = default;  // stops the server
  // Opens the listener on 127.0.0.1:`port`, 0 for a port the system picks: the
  // port, or the failure with the system's text.
  virtual Result<int> listen(int port = 0) = 0;
  // Answers requests on the server's own threads until stop(), and returns once
  // they have ended; call once, after listen(). Sets no time limits of its own.
  virtual void serve(Handler handler) = 0;
  // Any thread, any number of times, before or during serve(): closes the
  // listener; a stream ends at its next piece. The Winsock adapter closes
  // kept-alive connections at once, httplib once they have been idle for its
  // keep-alive time (5 s), which serve() waits for.
  virtual void stop() = 0;
};

// A page server's handler: GET and HEAD answered by `route` from the request's
// URL-decoded path (usually routeUi over the embedded page), other methods 405.
HttpServer::Handler pageHandler(std::function<UiResponse(const std::string& path)> route);

}  // namespace vdh
