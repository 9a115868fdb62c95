#include "platform/web/webview_http.h"

#include <httplib.h>
#include <sys/random.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <deque>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "base/text.h"
#include "platform/web/event_fanout.h"
#include "platform/web/web_bridge_script.h"
#include "platform/web/web_host_rules.h"

namespace vdh {

namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

volatile std::sig_atomic_t gStopSignal = 0;

void onStopSignal(int) {
  gStopSignal = 1;
}

// 128 bits from the kernel's CSPRNG, as hex.
std::string newToken() {
  unsigned char bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<size_t>(n);
  }
  return lowerHex(bytes, sizeof bytes);
}

struct Origin {
  std::string host;
  int port = 0;
  std::string path = "/";
};

std::optional<Origin> parseHttpUrl(const std::string& url) {
  const std::string scheme = "http://";
  if (url.rfind(scheme, 0) != 0) return std::nullopt;
  std::string rest = url.substr(scheme.size());
  size_t slash = rest.find('/');
  std::string hostPort = rest.substr(0, slash);
  Origin o;
  o.path = slash == std::string::npos ? "/" : rest.substr(slash);
  size_t colon = hostPort.rfind(':');
  o.host = hostPort.substr(0, colon);
  o.port = colon == std::string::npos ? 80 : std::atoi(hostPort.c_str() + colon + 1);
  if (o.host.empty() || o.port <= 0) return std::nullopt;
  return o;
}

class HttpWebView final : public WebView {
 public:
  HttpWebView(const HttpHostSettings& settings) : settings_(settings), token_(newToken()) {}

  ~HttpWebView() override {
    fanout_.stop();
    server_.stop();
    if (serverThread_.joinable()) serverThread_.join();
  }

  bool listen() {
    routes();
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return false;
    hostHeader_ = "127.0.0.1:" + std::to_string(port_);
    serverThread_ = std::thread([this] { server_.listen_after_bind(); });
    return true;
  }

  void setFixedSize(int, int) override {}

  void bind(const std::string& name, BoundFn fn) override {
    std::lock_guard lock(mu_);
    bound_[name] = std::move(fn);
  }

  void resolve(const std::string& seq, bool ok, const std::string& json) override {
    std::string js = std::string("window.") + kSettleFunction + "(" + Json(seq).dump() + "," +
                     (ok ? "true" : "false") + "," + json + ")";
    dispatch([this, js] { eval(js); });
  }

  void navigate(const std::string& url) override {
    auto origin = parseHttpUrl(url);
    if (!origin) return;
    {
      std::lock_guard lock(mu_);
      upstream_ = origin;
    }
    if (printed_.exchange(true)) return;
    std::string sep = origin->path.find('?') == std::string::npos ? "?" : "&";
    std::ostream& out = settings_.addressOut ? *settings_.addressOut : std::cout;
    out << "http://" << hostHeader_ << origin->path << sep << "t=" << token_ << std::endl;
  }

  void run() override {
    while (true) {
      std::function<void()> fn;
      {
        std::unique_lock lock(mu_);
        cv_.wait_for(lock, 50ms, [&] { return ended_ || !queue_.empty(); });
        if (gStopSignal) {
          gStopSignal = 0;
          break;
        }
        if (ended_ || fanout_.goneFor(settings_.pageGoneAfter)) break;
        if (queue_.empty()) continue;
        fn = std::move(queue_.front());
        queue_.pop_front();
      }
      fn();
    }
  }

  void dispatch(std::function<void()> fn) override {
    {
      std::lock_guard lock(mu_);
      queue_.push_back(std::move(fn));
    }
    cv_.notify_one();
  }

  void eval(const std::string& js) override { fanout_.post(js); }

  void terminate() override {
    std::lock_guard lock(mu_);
    ended_ = true;
  }

  void* nativeHandle() override { return nullptr; }

 private:
  void routes() {
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      if (req.get_header_value("Host") == hostHeader_)
        return httplib::Server::HandlerResponse::Unhandled;
      res.status = 403;
      return httplib::Server::HandlerResponse::Handled;
    });
    server_.Post(kBridgeCallPath, [this](const httplib::Request& req, httplib::Response& res) {
      if (!authorised(req, res)) return;
      onCall(req, res);
    });
    server_.Get(kBridgeEventsPath, [this](const httplib::Request& req, httplib::Response& res) {
      if (!authorised(req, res)) return;
      onEvents(res);
    });
    server_.Get(".*",
                [this](const httplib::Request& req, httplib::Response& res) { proxy(req, res); });
  }

  bool authorised(const httplib::Request& req, httplib::Response& res) {
    std::string given = req.get_param_value("t");
    if (given.empty()) given = req.get_header_value("X-Vdh-Token");
    std::optional<std::string> origin;
    if (req.has_header("Origin")) origin = req.get_header_value("Origin");
    if (callerAllowed(given, token_, origin, hostHeader_)) return true;
    res.status = 403;
    return false;
  }

  void onCall(const httplib::Request& req, httplib::Response& res) {
    auto call = parseBridgeCall(req.body);
    if (!call) {
      res.status = 400;
      return;
    }
    dispatch([this, seq = call->seq, name = call->name, args = call->args] {
      BoundFn fn;
      {
        std::lock_guard lock(mu_);
        auto it = bound_.find(name);
        if (it != bound_.end()) fn = it->second;
      }
      if (fn)
        fn(seq, args);
      else
        resolve(seq, false, Json("função desconhecida: " + name).dump());
    });
    res.status = 204;
  }

  void onEvents(httplib::Response& res) {
    auto stream = fanout_.open();
    auto beat = std::min<std::chrono::milliseconds>(1000ms, settings_.pageGoneAfter / 2 + 1ms);
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, stream, beat](size_t, httplib::DataSink& sink) {
          auto line = fanout_.next(stream, beat);
          if (fanout_.stopped()) return false;
          std::string frame = line ? "data: " + Json(*line).dump() + "\n\n" : ": -\n\n";
          return sink.write(frame.data(), frame.size());
        },
        [this, stream](bool) { fanout_.close(stream); });
  }

  // Everything but the bridge comes from the launcher's own file server; pages
  // get the bridge script in front of their own.
  void proxy(const httplib::Request& req, httplib::Response& res) {
    std::optional<Origin> up;
    {
      std::lock_guard lock(mu_);
      up = upstream_;
    }
    if (!up) {
      res.status = 503;
      return;
    }
    httplib::Client client(up->host, up->port);
    std::string target = req.target.empty() ? req.path : req.target;
    auto r = client.Get(target.c_str());
    if (!r) {
      res.status = 502;
      return;
    }
    res.status = r->status;
    std::string type = r->get_header_value("Content-Type");
    std::string location = r->get_header_value("Location");
    if (!location.empty()) res.set_header("Location", keepQuery(location, req.target));
    std::string policy = r->get_header_value("Content-Security-Policy");
    if (!policy.empty()) res.set_header("Content-Security-Policy", policyWithEval(policy));
    if (type.rfind("text/html", 0) == 0) {
      res.set_header("Cache-Control", "no-store");
      res.set_content(injectScript(r->body, bridgeScript(boundNames())), type.c_str());
    } else {
      res.set_content(r->body, type.empty() ? "application/octet-stream" : type.c_str());
    }
  }

  std::vector<std::string> boundNames() {
    std::lock_guard lock(mu_);
    std::vector<std::string> names;
    for (const auto& [name, fn] : bound_) names.push_back(name);
    return names;
  }

  HttpHostSettings settings_;
  std::string token_;
  httplib::Server server_;
  std::thread serverThread_;
  int port_ = 0;
  std::string hostHeader_;
  std::atomic<bool> printed_{false};
  EventFanout fanout_;

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  bool ended_ = false;
  std::map<std::string, BoundFn> bound_;
  std::optional<Origin> upstream_;
};

}  // namespace

std::unique_ptr<WebView> createHttpWebView(const WindowOptions&, const HttpHostSettings& settings) {
  std::signal(SIGPIPE, SIG_IGN);
  auto view = std::make_unique<HttpWebView>(settings);
  if (!view->listen()) return nullptr;
  return view;
}

void installStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = onStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

}  // namespace vdh
