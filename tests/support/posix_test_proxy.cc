/*
 * Runs a small HTTP proxy on a loopback port that logs each GET it handles and fetches the answer
 * from a server on the same machine. A request passes from the listening thread to a worker, which
 * logs it, splits its absolute target, asks the upstream and copies the answer back. The log is
 * shared between workers and the test, so it is reached under the mutex.
 */
#include <httplib.h>

#include <mutex>
#include <thread>

#include "base/path_rules.h"
#include "base/text.h"
#include "support/test_server.h"

namespace vdh::test {

namespace {

struct Target {
  std::string host;
  int port = 80;
  std::string pathAndQuery;
};

// An authority of h:81 splits at its last colon into host h and port 81. Without a colon,
// substr(0, npos) keeps the whole text as host and the port stays 80. A target with no slash after
// the authority asks for "/".
std::optional<Target> parseAbsolute(const std::string& uri) {
  const std::string scheme = "http://";
  if (uri.rfind(scheme, 0) != 0) return std::nullopt;
  auto rest = uri.substr(scheme.size());
  auto slash = rest.find('/');
  auto authority = rest.substr(0, slash);
  Target t;
  t.pathAndQuery = slash == std::string::npos ? "/" : rest.substr(slash);
  auto colon = authority.rfind(':');
  t.host = authority.substr(0, colon);
  if (colon != std::string::npos) t.port = std::stoi(authority.substr(colon + 1));
  return t;
}

// These headers belong to a single connection or are set anew by the library for each message, so
// copying them would contradict what it sends itself.
bool hopByHop(const std::string& name) {
  for (const char* h : {"Connection", "Proxy-Connection", "Keep-Alive", "Transfer-Encoding",
                        "Content-Length", "Host", "Proxy-Authorization"}) {
    if (equalFold(name, h)) return true;
  }
  return false;
}

}  // namespace

struct TestProxy::State {
  httplib::Server svr;
  std::thread thread;
  int port = 0;
  mutable std::mutex mu;
  std::vector<LoggedRequest> log;

  void forward(const httplib::Request& req, httplib::Response& res) {
    // With parsed ranges left in place the library would cut the upstream's answer a second time.
    // The Range header itself stays and is passed on.
    const_cast<httplib::Request&>(req).ranges.clear();
    LoggedRequest e;
    e.method = req.method;
    e.path = req.path;
    e.target = req.target;
    e.range = req.get_header_value("Range");
    for (const auto& [k, v] : req.headers) e.headers.emplace_back(k, v);
    e.at = std::chrono::steady_clock::now();
    e.remotePort = req.remote_port;
    {
      std::lock_guard lock(mu);
      log.push_back(e);
    }
    auto target = parseAbsolute(req.target);
    if (!target) {
      res.status = 400;
      return;
    }
    // Whatever host the request names, the answer comes from this machine: tests
    // may use made-up names that only the proxy "resolves".
    httplib::Client upstream("127.0.0.1", target->port);
    upstream.set_keep_alive(false);
    httplib::Headers headers;
    for (const auto& [k, v] : req.headers) {
      if (!hopByHop(k)) headers.emplace(k, v);
    }
    auto answer = upstream.Get(target->pathAndQuery, headers);
    if (!answer) {
      res.status = 502;
      return;
    }
    res.status = answer->status;
    for (const auto& [k, v] : answer->headers) {
      // Content-Type is left out here because set_content() below sets it, and the header map
      // allows duplicates.
      if (!hopByHop(k) && !equalFold(k, "Content-Type")) res.headers.emplace(k, v);
    }
    auto type = answer->get_header_value("Content-Type");
    res.set_content(answer->body, type.empty() ? "application/octet-stream" : type);
  }
};

TestProxy::TestProxy() : state_(std::make_shared<State>()) {
  auto* s = state_.get();
  s->svr.set_keep_alive_max_count(1);
  s->svr.Get(".*",
             [s](const httplib::Request& req, httplib::Response& res) { s->forward(req, res); });
  s->port = s->svr.bind_to_any_port("127.0.0.1");
  s->thread = std::thread([s] { s->svr.listen_after_bind(); });
  while (!s->svr.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestProxy::~TestProxy() {
  state_->svr.stop();
  if (state_->thread.joinable()) state_->thread.join();
}

int TestProxy::port() const {
  return state_->port;
}

std::string TestProxy::url() const {
  return "http://127.0.0.1:" + std::to_string(port());
}

// Includes requests answered with 400 or 502, since forward() logs before it tries the target.
int TestProxy::forwarded() const {
  std::lock_guard lock(state_->mu);
  return static_cast<int>(state_->log.size());
}

std::vector<LoggedRequest> TestProxy::requests() const {
  std::lock_guard lock(state_->mu);
  return state_->log;
}

}  // namespace vdh::test
