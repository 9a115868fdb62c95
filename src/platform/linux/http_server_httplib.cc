#include "platform/linux/http_server_httplib.h"

#include <httplib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/text.h"

namespace vdh {

namespace {

std::string lastSocketError() {
  if (errno == 0) return "erro desconhecido";
  return std::generic_category().message(errno);
}

ServerRequest requestOf(const httplib::Request& req) {
  ServerRequest r;
  r.method = req.method;
  r.target = req.target;
  r.path = req.path;
  for (const auto& [name, value] : req.headers) r.headers.emplace_back(lowerText(name), value);
  r.body = req.body;
  return r;
}

// httplib's stop leaves open answers running: a stream ends at its next piece
// after the server's stop.
void streamReply(ServerReply reply, const std::string& contentType,
                 const std::atomic<bool>& stopped, httplib::Response& res) {
  auto stream = std::move(reply.stream);
  auto done = std::move(reply.done);
  res.set_chunked_content_provider(
      contentType,
      [stream, &stopped](size_t, httplib::DataSink& sink) {
        std::string piece;
        if (!stream(piece) || stopped) return false;
        return piece.empty() || sink.write(piece.data(), piece.size());
      },
      [done](bool) {
        if (done) done();
      });
}

void answer(ServerReply reply, const std::atomic<bool>& stopped, httplib::Response& res) {
  res.status = reply.status;
  std::string contentType;
  for (const auto& [name, value] : reply.headers) {
    if (equalFold(name, "Content-Type"))
      contentType = value;
    else
      res.set_header(name.c_str(), value);
  }
  if (reply.stream) return streamReply(std::move(reply), contentType, stopped, res);
  if (!contentType.empty() || !reply.body.empty()) res.set_content(reply.body, contentType.c_str());
  if (reply.done) reply.done();
}

class HttplibServer final : public HttpServer {
 public:
  ~HttplibServer() override { stop(); }

  Result<int> listen(int port) override {
    errno = 0;
    const int bound = port == 0 ? server_.bind_to_any_port("127.0.0.1")
                                : (server_.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
      return Result<int>::failure(
          Error::plain("listen tcp 127.0.0.1:" + std::to_string(port) + ": " + lastSocketError()));
    }
    return Result<int>::success(bound);
  }

  void serve(Handler handler) override {
    auto route = [this, handler](const httplib::Request& req, httplib::Response& res) {
      answer(handler(requestOf(req)), stopped_, res);
    };
    // HEAD goes to the GET route, which httplib answers without the body.
    server_.Get(".*", route);
    server_.Post(".*", route);
    server_.Put(".*", route);
    server_.Patch(".*", route);
    server_.Delete(".*", route);
    server_.Options(".*", route);
    {
      std::lock_guard lock(mu_);
      if (stopped_) return;
      serving_ = true;
    }
    server_.listen_after_bind();
    serving_ = false;
  }

  void stop() override {
    {
      std::lock_guard lock(mu_);
      if (stopped_.exchange(true)) return;
    }
    // httplib ignores a stop that comes before its loop runs, which would then
    // never end: wait for the loop that serve() is about to enter.
    while (serving_ && !server_.is_running())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server_.stop();
  }

 private:
  httplib::Server server_;
  std::mutex mu_;
  std::atomic<bool> stopped_{false};
  std::atomic<bool> serving_{false};
};

}  // namespace

std::unique_ptr<HttpServer> newHttplibServer() {
  // httplib writes without MSG_NOSIGNAL: a browser that drops a connection
  // mid-answer must not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  return std::make_unique<HttplibServer>();
}

}  // namespace vdh
