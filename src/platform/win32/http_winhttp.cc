/*
 * Carries out GET requests over asynchronous WinHTTP, one blocking call at a time per caller.
 * get() splits the URL, picks the session for the proxy the environment names, and opens a
 * connection and a request; run() then drives that request through sending, the response headers
 * and the body, feeding the sink as data arrives. Sessions are shared by all calls of a client
 * under a lock and live until it is destroyed, while connection and request belong to one call.
 * Failures come back as an HttpResult with an error text.
 */
#include <windows.h>
// windows.h first: winhttp.h relies on its types.
#include <winhttp.h>

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/win32/http_winhttp.h"
#include "platform/win32/proxy_winhttp.h"
#include "platform/win32/utf16.h"
#include "platform/win32/winhttp_async.h"

namespace vdh {

namespace win {
namespace {

// Closes its WinHTTP handle at the end of the scope; null is allowed. Copying is deleted because
// two owners would close the same handle twice.
struct Handle {
  HINTERNET h = nullptr;
  explicit Handle(HINTERNET handle) : h(handle) {}
  ~Handle() {
    if (h) WinHttpCloseHandle(h);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
};

struct Target {
  bool secure = false;
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring pathAndQuery;
};

bool crackUrl(const std::string& url, Target& out) {
  const std::wstring wide = widen(url);
  URL_COMPONENTS c{};
  c.dwStructSize = sizeof(c);
  // A length of -1 with a null pointer asks for a pointer into `wide` instead of a copy, so `wide`
  // must live until the parts are assigned below.
  c.dwHostNameLength = static_cast<DWORD>(-1);
  c.dwUrlPathLength = static_cast<DWORD>(-1);
  c.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &c)) return false;
  if (c.nScheme != INTERNET_SCHEME_HTTP && c.nScheme != INTERNET_SCHEME_HTTPS) return false;
  out.secure = c.nScheme == INTERNET_SCHEME_HTTPS;
  out.host.assign(c.lpszHostName, c.dwHostNameLength);
  out.port = c.nPort;
  out.pathAndQuery.assign(c.lpszUrlPath, c.dwUrlPathLength);
  out.pathAndQuery.append(c.lpszExtraInfo, c.dwExtraInfoLength);
  // The fragment never travels to the server.
  out.pathAndQuery = out.pathAndQuery.substr(0, out.pathAndQuery.find(L'#'));
  if (out.pathAndQuery.empty()) out.pathAndQuery = L"/";
  return !out.host.empty();
}

std::wstring queryRawHeaders(HINTERNET request) {
  DWORD size = 0;
  // This call has no buffer and is meant to fail; it only reports the size needed, in bytes.
  WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                      WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
  if (size == 0) return {};
  std::wstring raw(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                           raw.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  // The second call sets size to the bytes written without the terminator, so this cuts the spare
  // characters off.
  raw.resize(size / sizeof(wchar_t));
  return raw;
}

// The raw block is the status line followed by "Name: value" lines.
Headers parseHeaders(const std::string& raw) {
  Headers out;
  // Starting at the first line break skips the status line. Each round steps over one break, and
  // the empty line at the end of the block has no colon and is dropped.
  size_t start = raw.find("\r\n");
  while (start != std::string::npos && start + 2 < raw.size()) {
    start += 2;
    const size_t end = raw.find("\r\n", start);
    const std::string line = raw.substr(start, end == std::string::npos ? end : end - start);
    const size_t colon = line.find(':');
    if (colon != std::string::npos && colon > 0) {
      size_t v = colon + 1;
      while (v < line.size() && (line[v] == ' ' || line[v] == '\t')) ++v;
      // Repeated names stay separate entries, in the order received.
      out.emplace_back(line.substr(0, colon), line.substr(v));
    }
    start = end;
  }
  return out;
}

int queryStatus(HINTERNET request) {
  DWORD status = 0;
  DWORD size = sizeof(status);
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    // 0 stands for a status that could not be read.
    return 0;
  }
  return static_cast<int>(status);
}

std::wstring requestHeaders(const Headers& headers) {
  std::string text;
  for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
  return widen(text);
}

void setDword(HINTERNET h, DWORD option, DWORD value) {
  WinHttpSetOption(h, option, &value, sizeof(value));
}

class WinHttpClient final : public HttpClient {
 public:
  explicit WinHttpClient(const HttpClientSettings& settings) : settings_(settings) {}
  // Closes the shared sessions, so no get() may still be running on this client.
  ~WinHttpClient() override {
    for (auto& [proxy, session] : sessions_) WinHttpCloseHandle(session);
  }

  HttpResult get(const HttpRequest& request, HttpSink& sink) override;

 private:
  HttpResult run(AsyncRequest& req, const HttpRequest& request, const ProxyChoice& proxy,
                 HttpSink& sink);
  HINTERNET sessionFor(const std::string& proxyServer);

  HttpClientSettings settings_;
  std::mutex sessionsMu_;
  // One session per proxy (a proxy of its own per request is not honoured by
  // every WinHTTP), each with its own pool of connections; "" goes directly.
  std::map<std::string, HINTERNET> sessions_;
};

HINTERNET WinHttpClient::sessionFor(const std::string& proxyServer) {
  // Held while a session is opened too, so that two first requests for the same proxy do not each
  // open one.
  std::lock_guard lock(sessionsMu_);
  auto it = sessions_.find(proxyServer);
  if (it != sessions_.end()) return it->second;
  // The Windows proxy settings are never consulted: no proxy, or the one the
  // environment names. Asynchronous, so that a request in flight can be given up at once.
  const std::wstring named = widen(proxyServer);
  HINTERNET session =
      proxyServer.empty()
          ? WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                        WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC)
          : WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NAMED_PROXY, named.c_str(),
                        WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
  // A failure is not stored, so the next request tries again.
  if (!session) return nullptr;
  // One limit serves both name resolution and connecting; sending gets 30000 ms.
  const int connect = static_cast<int>(settings_.connectTimeout.count());
  // Body reads wait without limit: the package download runs its own stall timer.
  WinHttpSetTimeouts(session, connect, connect, 30000, -1);
  setDword(session, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT,
           static_cast<DWORD>(settings_.responseHeaderTimeout.count()));
  sessions_.emplace(proxyServer, session);
  return session;
}

// Turns the step that ended a request into a result. Cancelled and TimedOut replace `code`, so
// callers may pass 0 for them; a timeout keeps the outcome Failed and differs only in its error
// text.
HttpResult failure(AsyncRequest::Step step, DWORD code) {
  HttpResult r;
  r.outcome = HttpResult::Outcome::Failed;
  if (step == AsyncRequest::Step::Cancelled) {
    r.outcome = HttpResult::Outcome::Cancelled;
    code = ERROR_WINHTTP_OPERATION_CANCELLED;
  } else if (step == AsyncRequest::Step::TimedOut) {
    code = ERROR_WINHTTP_TIMEOUT;
  }
  r.error = systemErrorText(code);
  return r;
}

HttpResult WinHttpClient::get(const HttpRequest& request, HttpSink& sink) {
  using Step = AsyncRequest::Step;
  // A request cancelled beforehand opens nothing at all.
  if (request.cancel && request.cancel->cancelled()) return failure(Step::Cancelled, 0);
  Target target;
  if (!crackUrl(request.url, target)) return failure(Step::Failed, ERROR_WINHTTP_INVALID_URL);
  const ProxyChoice proxy = environmentProxy(request.url);
  HINTERNET session = sessionFor(proxy.server);
  if (!session) return failure(Step::Failed, GetLastError());
  // Declared ahead of the request so that it closes only on return, after req->close(). The
  // session stays open for later calls.
  Handle connection(WinHttpConnect(session, target.host.c_str(), target.port, 0));
  if (!connection.h) return failure(Step::Failed, GetLastError());
  HINTERNET handle = WinHttpOpenRequest(connection.h, L"GET", target.pathAndQuery.c_str(), nullptr,
                                        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                        target.secure ? WINHTTP_FLAG_SECURE : 0);
  if (!handle) return failure(Step::Failed, GetLastError());

  std::optional<std::chrono::steady_clock::time_point> deadline;
  // A limit of zero or less means no deadline. Otherwise one deadline covers sending, the headers
  // and the whole body.
  if (request.totalLimit.count() > 0) {
    deadline = std::chrono::steady_clock::now() + request.totalLimit;
  }
  // The raw handle has no Handle wrapper because `req` takes it over and is closed below.
  AsyncRequest* req = AsyncRequest::adopt(handle, request.cancel, deadline);
  HttpResult result = run(*req, request, proxy, sink);
  // run() returns its result by value on each of its paths, so this single close serves success,
  // failure and a stop by the sink; `req` is not touched afterwards.
  req->close();
  return result;
}

HttpResult WinHttpClient::run(AsyncRequest& req, const HttpRequest& request,
                              const ProxyChoice& proxy, HttpSink& sink) {
  using Step = AsyncRequest::Step;
  // Set before sending, as these options shape the exchange. Without cookies, requests sharing a
  // session do not influence each other; redirects are followed inside WinHTTP, so the sink does
  // not see those hops.
  setDword(req.handle(), WINHTTP_OPTION_DISABLE_FEATURE, WINHTTP_DISABLE_COOKIES);
  setDword(req.handle(), WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS,
           static_cast<DWORD>(settings_.maxRedirects));
  applyProxyCredentials(req.handle(), proxy);

  Step step = req.send(requestHeaders(request.headers));
  if (step == Step::Done) step = req.receiveResponse();
  if (step != Step::Done) return failure(step, req.error());

  HttpResult result;
  result.status = queryStatus(req.handle());
  // The sink sees status and headers before any body and can end the request here; the result then
  // keeps the status.
  if (!sink.onResponse(result.status, parseHeaders(narrow(queryRawHeaders(req.handle()))))) {
    result.outcome = HttpResult::Outcome::Stopped;
    return result;
  }
  const size_t size = request.bufferSize > 0 ? request.bufferSize : 64 * 1024;
  for (;;) {
    const char* data = nullptr;
    DWORD got = 0;
    step = req.read(size, data, got);
    if (step != Step::Done) {
      HttpResult failed = failure(step, req.error());
      // Kept so that the caller can tell a body that broke off from a request that got no
      // response.
      failed.status = result.status;
      return failed;
    }
    // A read of zero bytes marks the end of the body. It is not passed on, so an empty body
    // completes without any onBody call.
    if (got == 0) break;
    if (!sink.onBody(data, got)) {
      result.outcome = HttpResult::Outcome::Stopped;
      return result;
    }
  }
  result.outcome = HttpResult::Outcome::Complete;
  return result;
}

}  // namespace
}  // namespace win

// No session is opened yet; the first get() for each proxy does that, so WinHTTP errors show up
// there.
std::unique_ptr<HttpClient> newHttpClient(const HttpClientSettings& settings) {
  return std::make_unique<win::WinHttpClient>(settings);
}

}  // namespace vdh
