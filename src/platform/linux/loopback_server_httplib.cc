// cpp-httplib builds on both POSIX sockets and winsock, so one file serves both builds.
#include <httplib.h>

#include <cerrno>
#include <system_error>

#include "ports/loopback_server.h"

namespace vdh {

namespace {

std::string lastSocketError() {
#ifdef _WIN32
  return std::system_category().message(WSAGetLastError());
#else
  if (errno == 0) return "erro desconhecido";
  return std::generic_category().message(errno);
#endif
}

}  // namespace

struct LoopbackServer::Impl {
  httplib::Server server;
};

LoopbackServer::LoopbackServer() : impl_(std::make_unique<Impl>()) {}
LoopbackServer::~LoopbackServer() = default;

Result<int> LoopbackServer::listen() {
  // Cleared so that a failure which sets no errno is reported as unknown, not with the text of
  // some earlier error.
  errno = 0;
  // The system picks a free port, so the caller learns the number here, before serve() starts
  // answering.
  int port = impl_->server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    return Result<int>::failure(Error::plain("listen tcp 127.0.0.1:0: " + lastSocketError()));
  }
  return Result<int>::success(port);
}

void LoopbackServer::serve(Handler handler) {
  // One pattern takes every GET path, and the handler decides what each one means. httplib answers
  // on worker threads, so the handler can be called concurrently.
  impl_->server.Get(".*", [handler](const httplib::Request& req, httplib::Response& res) {
    UiResponse r = handler(req.path);
    res.status = r.status;
    res.set_content(r.body.data(), r.body.size(), r.contentType.c_str());
    if (!r.location.empty()) res.set_header("Location", r.location);
    if (!r.policy.empty()) res.set_header("Content-Security-Policy", r.policy);
  });
  // Blocks until stop() is called from another thread, and needs a successful listen() first.
  impl_->server.listen_after_bind();
}

void LoopbackServer::stop() {
  impl_->server.stop();
}

}  // namespace vdh
