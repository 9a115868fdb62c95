// The loopback page server on Winsock: GET and HEAD of the page's files over the
// project's own small server (Debian ships cpp-httplib only as a Linux library).

#include "platform/win32/winsock_http_server.h"
#include "ports/loopback_server.h"

namespace vdh {

struct LoopbackServer::Impl {
  win::WinsockHttpServer server;
};

LoopbackServer::LoopbackServer() : impl_(std::make_unique<Impl>()) {}

LoopbackServer::~LoopbackServer() {
  stop();
}

Result<int> LoopbackServer::listen() {
  return impl_->server.listen();
}

void LoopbackServer::serve(Handler handler) {
  impl_->server.serve([handler](const win::HttpRequest& req) {
    win::HttpReply reply;
    if (req.method != "GET" && req.method != "HEAD") {
      reply.status = 405;
      return reply;
    }
    const UiResponse r = handler(req.path);
    reply.status = r.status;
    if (!r.contentType.empty()) reply.headers.emplace_back("Content-Type", r.contentType);
    if (!r.location.empty()) reply.headers.emplace_back("Location", r.location);
    if (!r.policy.empty()) reply.headers.emplace_back("Content-Security-Policy", r.policy);
    reply.body = std::string(r.body);
    return reply;
  });
}

void LoopbackServer::stop() {
  impl_->server.stop();
}

}  // namespace vdh
