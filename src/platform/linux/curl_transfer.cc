#include "platform/linux/curl_transfer.h"

#include <algorithm>
#include <memory>

#include "base/path_rules.h"
#include "base/text.h"

namespace vdh::curlhttp {

namespace {

using std::chrono::milliseconds;

// How long one wait for socket activity may last: the bound on how late a
// cancellation or an expired limit is noticed.
constexpr milliseconds kPollSlice{20};
constexpr long kNoCurlConnectLimit = 24L * 3600 * 1000;

bool isRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What the callbacks learn while one hop runs.
struct HopState {
  HopState(HttpSink& s, size_t buffer) : sink(s), bufferSize(buffer), started(Clock::now()) {}
  HttpSink& sink;
  size_t bufferSize;
  int status = 0;
  Headers headers;
  bool headersDone = false;
  bool redirect = false;
  bool stopped = false;
  Clock::time_point started;
  std::optional<Clock::time_point> sentAt;
};

// True once the name is resolved and the TCP connection (to the server or the
// proxy) is up, before any TLS handshake.
bool tcpConnected(CURL* e) {
  curl_off_t t = 0;
  return curl_easy_getinfo(e, CURLINFO_CONNECT_TIME_T, &t) == CURLE_OK && t > 0;
}

size_t onHeaderLine(char* data, size_t size, size_t n, void* user) {
  auto* st = static_cast<HopState*>(user);
  size_t len = size * n;
  std::string line(data, len);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (st->headersDone) return len;  // trailers of a chunked body
  if (line.rfind("HTTP/", 0) == 0) {
    auto space = line.find(' ');
    st->status = space == std::string::npos ? 0 : std::atoi(line.c_str() + space + 1);
    st->headers.clear();
    return len;
  }
  if (line.empty()) {
    if (st->status < 200) return len;  // an interim answer; the real one follows
    st->headersDone = true;
    if (isRedirectStatus(st->status) && !headerValue(st->headers, "Location").empty()) {
      st->redirect = true;
      return len;
    }
    if (!st->sink.onResponse(st->status, st->headers)) {
      st->stopped = true;
      return 0;
    }
    return len;
  }
  auto colon = line.find(':');
  if (colon != std::string::npos) {
    st->headers.emplace_back(trimSpace(line.substr(0, colon)), trimSpace(line.substr(colon + 1)));
  }
  return len;
}

size_t onBodyData(char* data, size_t size, size_t n, void* user) {
  auto* st = static_cast<HopState*>(user);
  size_t len = size * n;
  if (st->redirect) return len;
  for (size_t at = 0; at < len; at += st->bufferSize) {
    size_t piece = std::min(st->bufferSize, len - at);
    if (!st->sink.onBody(data + at, piece)) {
      st->stopped = true;
      return 0;
    }
  }
  return len;
}

// Called once the connection is ready, right before the request goes out:
// the response-header limit counts from here.
int onRequestReady(void* user, char*, char*, int, int) {
  static_cast<HopState*>(user)->sentAt = Clock::now();
  return CURL_PREREQFUNC_OK;
}

using EasyPtr = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using ListPtr = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

ListPtr headerList(const Headers* headers) {
  // curl's own "Accept: */*" goes: the launcher sends no headers of its own.
  curl_slist* list = curl_slist_append(nullptr, "Accept:");
  if (headers) {
    for (const auto& [k, v] : *headers) list = curl_slist_append(list, (k + ": " + v).c_str());
  }
  return ListPtr(list, curl_slist_free_all);
}

void configure(CURL* e, const HopSetup& s, HopState& st, curl_slist* headers, char* errbuf) {
  curl_easy_setopt(e, CURLOPT_URL, s.url.c_str());
  curl_easy_setopt(e, CURLOPT_SHARE, s.share);
  curl_easy_setopt(e, CURLOPT_PROXY, s.proxy.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // curl's connect limit would also cover the TLS handshake, which has no limit
  // here: the connect limit is checked in the loop instead, and curl's own is
  // only a far backstop.
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, kNoCurlConnectLimit);
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, static_cast<long>(s.bufferSize));
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeaderLine);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &st);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBodyData);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &st);
  curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, onRequestReady);
  curl_easy_setopt(e, CURLOPT_PREREQDATA, &st);
}

HttpResult failed(int status, std::string text) {
  HttpResult r;
  r.outcome = HttpResult::Outcome::Failed;
  r.status = status;
  r.error = std::move(text);
  return r;
}

// Why the running hop must end now, or nothing while it may go on.
std::optional<HttpResult> limitReached(CURL* e, const HopSetup& s, const HopState& st) {
  if (s.cancel && s.cancel->cancelled()) {
    HttpResult r;
    r.outcome = HttpResult::Outcome::Cancelled;
    r.status = st.headersDone ? st.status : 0;
    r.error = "request cancelled";
    return r;
  }
  auto now = Clock::now();
  if (s.deadline && now >= *s.deadline) {
    return failed(st.headersDone ? st.status : 0, "total time limit exceeded");
  }
  if (!st.sentAt && now - st.started >= s.connectTimeout && !tcpConnected(e)) {
    return failed(0, "connect time limit exceeded");
  }
  if (st.sentAt && !st.headersDone && now - *st.sentAt >= s.responseHeaderTimeout) {
    return failed(0, "timeout awaiting response headers");
  }
  return std::nullopt;
}

milliseconds nextWait(const HopSetup& s) {
  milliseconds wait = kPollSlice;
  if (s.deadline) {
    auto left = std::chrono::duration_cast<milliseconds>(*s.deadline - Clock::now());
    wait = std::clamp(left, milliseconds(0), wait);
  }
  return wait;
}

HttpResult finish(CURLcode code, const HopState& st, const char* errbuf) {
  HttpResult r;
  r.status = st.headersDone ? st.status : 0;
  if (st.stopped) {
    r.outcome = HttpResult::Outcome::Stopped;
  } else if (code == CURLE_OK) {
    r.outcome = HttpResult::Outcome::Complete;
  } else {
    r.outcome = HttpResult::Outcome::Failed;
    r.error = *errbuf ? errbuf : curl_easy_strerror(code);
  }
  return r;
}

}  // namespace

HopResult runHop(CURLM* multi, const HopSetup& setup, HttpSink& sink) {
  HopState st(sink, std::max<size_t>(setup.bufferSize, 1));
  EasyPtr easy(curl_easy_init(), curl_easy_cleanup);
  if (!easy) return {failed(0, "cannot start a transfer"), ""};
  auto headers = headerList(setup.requestHeaders);
  char errbuf[CURL_ERROR_SIZE] = {0};
  configure(easy.get(), setup, st, headers.get(), errbuf);
  curl_multi_add_handle(multi, easy.get());

  std::optional<HttpResult> ended;
  CURLcode code = CURLE_OK;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      ended = failed(0, "transfer engine failure");
      break;
    }
    int queued = 0;
    if (CURLMsg* msg = curl_multi_info_read(multi, &queued); msg && msg->msg == CURLMSG_DONE) {
      code = msg->data.result;
      break;
    }
    if ((ended = limitReached(easy.get(), setup, st))) break;
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(nextWait(setup).count()), nullptr);
  }
  // Removing an unfinished transfer closes its connection instead of pooling it.
  curl_multi_remove_handle(multi, easy.get());
  if (ended) return {*ended, ""};

  HopResult hop{finish(code, st, errbuf), ""};
  if (st.redirect && hop.result.outcome == HttpResult::Outcome::Complete) {
    char* next = nullptr;
    curl_easy_getinfo(easy.get(), CURLINFO_REDIRECT_URL, &next);
    if (!next) return {failed(st.status, "redirect without a usable Location"), ""};
    hop.redirectTo = next;
  }
  return hop;
}

}  // namespace vdh::curlhttp
