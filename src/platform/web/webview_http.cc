/*
 * Implements a web view whose window is any browser on the loopback port. The server thread hands
 * each request to route(), which checks it and then queues a bridge call, opens an event stream or
 * proxies a page from the upstream server. Bound functions run in run()'s loop, not while their
 * request is being served, and their answers leave as script through the fan-out. listen() has to
 * succeed before navigate(), because it sets the address that is printed and that each request is
 * checked against.
 */
#include "platform/web/webview_http.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <utility>

#include "base/task_queue.h"
#include "platform/web/event_fanout.h"
#include "platform/web/web_bridge_script.h"
#include "platform/web/web_host_rules.h"
#include "ports/page_bridge.h"

namespace vdh {

namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

// Set from a signal or console handler, so lock-free.
std::atomic<bool> gStopAsked{false};
// A lock taken in a signal handler could deadlock with the interrupted thread, so the build fails
// where the flag would need one.
static_assert(std::atomic<bool>::is_always_lock_free);

// How often the loop looks at the stop request and the page's absence.
constexpr auto kLoopWake = 50ms;

// The launcher's own page server: http://127.0.0.1:PORT/path.
struct Upstream {
  int port = 0;
  std::string path = "/";
};

std::optional<Upstream> parseLoopbackUrl(const std::string& url) {
  const std::string prefix = "http://127.0.0.1:";
  if (url.rfind(prefix, 0) != 0) return std::nullopt;
  Upstream u;
  const size_t slash = url.find('/', prefix.size());
  u.port = std::atoi(url.c_str() + prefix.size());
  if (slash != std::string::npos) u.path = url.substr(slash);
  if (u.port <= 0) return std::nullopt;
  return u;
}

ServerReply status(int code) {
  ServerReply r;
  r.status = code;
  return r;
}

class HttpWebView final : public WebView {
 public:
  HttpWebView(std::unique_ptr<HttpServer> server, const HttpHostSettings& settings,
              std::string token)
      : settings_(settings), token_(std::move(token)), server_(std::move(server)) {}

  // The fan-out stops first so that the stream callbacks see stopped() and return false, then the
  // server, then the join. Destroying a thread that is still joinable would terminate the process;
  // after a failed listen() there is none to join.
  ~HttpWebView() override {
    fanout_.stop();
    server_->stop();
    if (serverThread_.joinable()) serverThread_.join();
  }

  bool listen() {
    auto port = server_->listen();
    if (!port.ok()) return false;
    // Set before the thread starts, so requests can read it without a lock.
    hostHeader_ = "127.0.0.1:" + std::to_string(port.value);
    serverThread_ = std::thread(
        [this] { server_->serve([this](const ServerRequest& req) { return route(req); }); });
    return true;
  }

  void setFixedSize(int, int) override {}

  void bind(const std::string& name, BoundFn fn) override {
    std::lock_guard lock(mu_);
    bound_[name] = std::move(fn);
  }

  // Builds, for example, window.__vdhSettle("7",true,{"a":1}). The seq is quoted here but `json`
  // is inserted as it stands, so it must already be valid JSON. Queuing the script keeps the
  // answer behind tasks posted earlier.
  void resolve(const std::string& seq, bool ok, const std::string& json) override {
    std::string js = std::string("window.") + kSettleFunction + "(" + Json(seq).dump() + "," +
                     (ok ? "true" : "false") + "," + json + ")";
    dispatch([this, js] { eval(js); });
  }

  void navigate(const std::string& url) override {
    auto up = parseLoopbackUrl(url);
    // Any other address is ignored and the previous upstream stays in use.
    if (!up) return;
    {
      std::lock_guard lock(mu_);
      upstream_ = up;
    }
    // The address is printed once; later navigations only change the upstream.
    if (printed_.exchange(true)) return;
    const std::string sep = up->path.find('?') == std::string::npos ? "?" : "&";
    std::ostream& out = settings_.addressOut ? *settings_.addressOut : std::cout;
    out << "http://" << hostHeader_ << up->path << sep << "t=" << token_ << std::endl;
  }

  void run() override {
    // The exchange consumes the stop request, so it cannot end a later host's loop as well. The
    // other conditions are looked at between tasks, so a running bound function always finishes
    // first.
    while (!gStopAsked.exchange(false) && !ended_ && !fanout_.goneFor(settings_.pageGoneAfter)) {
      posted_.runNext(kLoopWake);
    }
    // Nothing served after the loop: no connection keeps the process waiting.
    fanout_.stop();
    server_->stop();
  }

  void dispatch(std::function<void()> fn) override { posted_.post(std::move(fn)); }

  void eval(const std::string& js) override { fanout_.post(js); }

  void terminate() override { ended_ = true; }

  void* nativeHandle() override { return nullptr; }

 private:
  ServerReply route(const ServerRequest& req) {
    // Applies to proxied pages too: a browser that reached the port under another host name sends
    // that name here and gets 403.
    if (req.header("host") != hostHeader_) return status(403);
    if (req.path == kBridgeCallPath || req.path == kBridgeEventsPath) {
      std::string given = req.queryParam("t");
      // EventSource cannot send headers of its own, so the query comes first and the header is the
      // fallback.
      if (given.empty()) given = req.header("x-vdh-token");
      if (!callerAllowed(given, token_, req.findHeader("origin"), hostHeader_)) return status(403);
      if (req.path == kBridgeCallPath) return req.method == "POST" ? onCall(req) : status(405);
      return req.method == "GET" ? onEvents() : status(405);
    }
    if (req.method != "GET" && req.method != "HEAD") return status(405);
    return proxy(req);
  }

  ServerReply onCall(const ServerRequest& req) {
    auto call = parseBridgeCall(req.body);
    if (!call) return status(400);
    // The task holds copies because it runs after this request has been answered.
    dispatch([this, seq = call->seq, name = call->name, args = call->args] {
      BoundFn fn;
      {
        std::lock_guard lock(mu_);
        auto it = bound_.find(name);
        // Copied out so that the function runs without mu_ held; it may then call bind() without
        // deadlocking.
        if (it != bound_.end()) fn = it->second;
      }
      if (fn)
        fn(seq, args);
      else
        resolve(seq, false, Json(unknownFunctionText(name)).dump());
    });
    // 204 only says that the call was queued; its result follows on the event stream.
    return status(204);
  }

  ServerReply onEvents() {
    auto stream = fanout_.open();
    // Half the page-gone limit, at most a second: 5000 ms gives 1000, 600 ms gives 301. The extra
    // millisecond keeps a tiny limit from giving zero.
    auto beat = std::min<std::chrono::milliseconds>(1000ms, settings_.pageGoneAfter / 2 + 1ms);
    ServerReply r;
    r.headers = {{"Content-Type", "text/event-stream"}, {"Cache-Control", "no-store"}};
    r.stream = [this, stream, beat](std::string& piece) {
      auto line = fanout_.next(stream, beat);
      if (fanout_.stopped()) return false;
      // Quoting as JSON escapes line breaks, so a script of several lines still fits one data
      // line. With nothing to send, a comment line goes out, which EventSource ignores.
      piece = line ? "data: " + Json(*line).dump() + "\n\n" : ": -\n\n";
      return true;
    };
    r.done = [this, stream] { fanout_.close(stream); };
    return r;
  }

  // Everything but the bridge comes from the launcher's own page server; pages
  // get the bridge script in front of their own.
  ServerReply proxy(const ServerRequest& req) {
    // Copied under the lock so that a slow fetch does not hold up bind() or navigate().
    std::optional<Upstream> up;
    {
      std::lock_guard lock(mu_);
      up = upstream_;
    }
    if (!up) return status(503);
    auto page = loopbackGet(up->port, req.target);
    if (!page) return status(502);
    ServerReply r;
    r.status = page->status;
    if (!page->location.empty())
      r.headers.emplace_back("Location", keepQuery(page->location, req.target));
    if (!page->policy.empty()) {
      r.headers.emplace_back("Content-Security-Policy", policyWithEval(page->policy));
    }
    // A prefix match, so "text/html; charset=utf-8" counts too. The script lists the functions
    // bound at this moment, hence no-store.
    if (page->contentType.rfind("text/html", 0) == 0) {
      r.headers.emplace_back("Content-Type", page->contentType);
      r.headers.emplace_back("Cache-Control", "no-store");
      r.body = injectScript(page->body, bridgeScript(boundNames()));
    } else {
      r.headers.emplace_back("Content-Type", page->contentType.empty() ? "application/octet-stream"
                                                                       : page->contentType);
      r.body = std::move(page->body);
    }
    return r;
  }

  std::vector<std::string> boundNames() {
    std::lock_guard lock(mu_);
    std::vector<std::string> names;
    for (const auto& [name, fn] : bound_) names.push_back(name);
    return names;
  }

  HttpHostSettings settings_;
  std::string token_;
  std::unique_ptr<HttpServer> server_;
  std::thread serverThread_;
  std::string hostHeader_;
  std::atomic<bool> printed_{false};
  EventFanout fanout_;
  TaskQueue posted_;  // run by the loop, in posting order
  std::atomic<bool> ended_{false};

  // Guards bound_ and upstream_, which requests read while bind() and navigate() may change them.
  std::mutex mu_;
  std::map<std::string, BoundFn> bound_;
  std::optional<Upstream> upstream_;
};

}  // namespace

std::unique_ptr<WebView> createHttpWebView(const WindowOptions&, std::unique_ptr<HttpServer> server,
                                           const HttpHostSettings& settings) {
  auto token = settings.token();
  if (!token || !server) return nullptr;
  auto view = std::make_unique<HttpWebView>(std::move(server), settings, std::move(*token));
  // From here the host is already serving, but pages get 503 until navigate() names an upstream.
  if (!view->listen()) return nullptr;
  return view;
}

void requestHostStop() {
  // A request made before run() starts stays set and ends that loop at its first check.
  gStopAsked = true;
}

}  // namespace vdh
