#include <curl/curl.h>

#include <array>
#include <mutex>
#include <vector>

#include "base/proxy.h"
#include "platform/linux/curl_transfer.h"
#include "platform/linux/http_curl.h"

namespace vdh {

namespace {

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Name lookups and TLS sessions are shared by every request through one share
// object. Connections are not: curl does not support sharing its connection
// cache between threads that run transfers at the same time, so each request
// borrows a whole multi handle (with the connections it keeps) from a pool and
// gives it back afterwards. A later request to the same server finds the idle
// connection in the handle it borrows; requests running together use distinct
// connections, as HTTP/1.1 needs anyway.
class CurlShare {
 public:
  CurlShare() : share_(curl_share_init()) {
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, unlock);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }
  ~CurlShare() { curl_share_cleanup(share_); }
  CURLSH* get() const { return share_; }

 private:
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<CurlShare*>(self)->locks_[data].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<CurlShare*>(self)->locks_[data].unlock();
  }
  CURLSH* share_;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
};

class MultiPool {
 public:
  ~MultiPool() {
    for (CURLM* m : idle_) curl_multi_cleanup(m);
  }
  CURLM* take() {
    std::lock_guard lock(mu_);
    if (idle_.empty()) return curl_multi_init();
    CURLM* m = idle_.back();
    idle_.pop_back();
    return m;
  }
  void give(CURLM* m) {
    std::lock_guard lock(mu_);
    if (idle_.size() < kMaxIdle) {
      idle_.push_back(m);
    } else {
      curl_multi_cleanup(m);
    }
  }

 private:
  // The update run fetches up to 16 files at once: each keeps its connection.
  static constexpr size_t kMaxIdle = 16;
  std::mutex mu_;
  std::vector<CURLM*> idle_;  // most recently used last
};

class CurlHttpClient : public HttpClient {
 public:
  explicit CurlHttpClient(const HttpClientSettings& settings) : settings_(settings) {}

  HttpResult get(const HttpRequest& request, HttpSink& sink) override {
    CURLM* multi = pool_.take();
    auto result = follow(multi, request, sink);
    pool_.give(multi);
    return result;
  }

 private:
  HttpResult follow(CURLM* multi, const HttpRequest& request, HttpSink& sink) {
    curlhttp::HopSetup hop;
    hop.requestHeaders = &request.headers;
    hop.bufferSize = request.bufferSize;
    hop.connectTimeout = settings_.connectTimeout;
    hop.responseHeaderTimeout = settings_.responseHeaderTimeout;
    if (request.totalLimit.count() > 0) {
      hop.deadline = curlhttp::Clock::now() + request.totalLimit;
    }
    hop.cancel = request.cancel;
    hop.share = share_.get();
    const ProxyEnv env = proxyEnvFromProcess();
    std::string url = request.url;
    for (int redirects = 0;; ++redirects) {
      hop.url = url;
      // Chosen again for every hop: a redirect may lead to another scheme or host.
      hop.proxy = proxyFor(url, env);
      auto answer = curlhttp::runHop(multi, hop, sink);
      if (answer.redirectTo.empty()) return answer.result;
      if (redirects == settings_.maxRedirects) {
        HttpResult r;
        r.error = "stopped after " + std::to_string(settings_.maxRedirects) + " redirects";
        return r;
      }
      if (redirectDropsTls(url, answer.redirectTo)) {
        HttpResult r;
        r.error = "refused a redirect from https to " + answer.redirectTo;
        return r;
      }
      url = answer.redirectTo;
    }
  }

  HttpClientSettings settings_;
  CurlShare share_;
  MultiPool pool_;
};

}  // namespace

std::unique_ptr<HttpClient> newHttpClient(const HttpClientSettings& settings) {
  initCurlOnce();
  return std::make_unique<CurlHttpClient>(settings);
}

}  // namespace vdh
