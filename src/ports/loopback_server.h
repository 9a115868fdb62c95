#pragma once
// An HTTP/1.1 server on the IPv4 loopback interface, on a port the system
// picks. It serves GET and HEAD requests through one handler (usually routeUi
// over the embedded page) and sets no time limits of its own.
//
//   LoopbackServer server;
//   auto port = server.listen();           // 127.0.0.1:0
//   if (!port.ok()) ... port.error.text ...
//   runDetached([&] { server.serve(handler); });

#include <functional>
#include <memory>
#include <string>

#include "base/embedded_files.h"
#include "base/error.h"

namespace vdh {

class LoopbackServer {
 public:
  // Gets the URL-decoded request path; the reply's body must outlive the call.
  using Handler = std::function<UiResponse(const std::string& path)>;

  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Opens the listener on 127.0.0.1 with a system-chosen port: the port, or the
  // failure with the system's text.
  Result<int> listen();
  // Answers requests on the calling thread until stop(); call after listen().
  void serve(Handler handler);
  // Any thread; serve() returns soon after.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vdh
