#include <windows.h>
// windows.h first: winhttp.h relies on its types.
#include <winhttp.h>

#include <vector>

#include "platform/http.h"
#include "platform/win32/proxy_winhttp.h"
#include "platform/win32/request_watchdog.h"
#include "platform/win32/utf16.h"

namespace vdh {

namespace win {
namespace {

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
  WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                      WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
  if (size == 0) return {};
  std::wstring raw(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                           raw.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  raw.resize(size / sizeof(wchar_t));
  return raw;
}

// The raw block is the status line followed by "Name: value" lines.
Headers parseHeaders(const std::string& raw) {
  Headers out;
  size_t start = raw.find("\r\n");
  while (start != std::string::npos && start + 2 < raw.size()) {
    start += 2;
    const size_t end = raw.find("\r\n", start);
    const std::string line = raw.substr(start, end == std::string::npos ? end : end - start);
    const size_t colon = line.find(':');
    if (colon != std::string::npos && colon > 0) {
      size_t v = colon + 1;
      while (v < line.size() && (line[v] == ' ' || line[v] == '\t')) ++v;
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
  explicit WinHttpClient(const HttpClientSettings& settings) : settings_(settings) {
    // No proxy of the session's own: the Windows proxy settings are never
    // consulted, each request picks its proxy from the environment.
    session_ = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                           WINHTTP_NO_PROXY_BYPASS, 0);
    if (!session_) return;
    const int connect = static_cast<int>(settings.connectTimeout.count());
    // Body reads wait without limit: the package download runs its own stall timer.
    WinHttpSetTimeouts(session_, connect, connect, 30000, -1);
    setDword(session_, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT,
             static_cast<DWORD>(settings.responseHeaderTimeout.count()));
  }
  ~WinHttpClient() override {
    if (session_) WinHttpCloseHandle(session_);
  }

  HttpResult get(const HttpRequest& request, HttpSink& sink) override;

 private:
  HttpResult failure(DWORD code, RequestWatchdog* dog);

  HttpClientSettings settings_;
  HINTERNET session_ = nullptr;
};

HttpResult WinHttpClient::failure(DWORD code, RequestWatchdog* dog) {
  HttpResult r;
  r.outcome = HttpResult::Outcome::Failed;
  const auto fired = dog ? dog->fired() : RequestWatchdog::Fired::No;
  if (fired == RequestWatchdog::Fired::Cancelled) {
    r.outcome = HttpResult::Outcome::Cancelled;
    code = ERROR_WINHTTP_OPERATION_CANCELLED;
  } else if (fired == RequestWatchdog::Fired::TimedOut) {
    code = ERROR_WINHTTP_TIMEOUT;
  }
  r.error = systemErrorText(code);
  return r;
}

HttpResult WinHttpClient::get(const HttpRequest& request, HttpSink& sink) {
  if (!session_) return failure(GetLastError(), nullptr);
  Target target;
  if (!crackUrl(request.url, target)) return failure(ERROR_WINHTTP_INVALID_URL, nullptr);
  Handle connection(WinHttpConnect(session_, target.host.c_str(), target.port, 0));
  if (!connection.h) return failure(GetLastError(), nullptr);
  HINTERNET req = WinHttpOpenRequest(connection.h, L"GET", target.pathAndQuery.c_str(), nullptr,
                                     WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                     target.secure ? WINHTTP_FLAG_SECURE : 0);
  if (!req) return failure(GetLastError(), nullptr);
  // From here the watchdog owns the request handle and closes it in the end.
  RequestWatchdog dog(req, request.cancel, request.totalLimit);

  setDword(req, WINHTTP_OPTION_DISABLE_FEATURE, WINHTTP_DISABLE_COOKIES);
  setDword(req, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS,
           static_cast<DWORD>(settings_.maxRedirects));
  applyEnvironmentProxy(req, request.url);

  const std::wstring extra = requestHeaders(request.headers);
  if (!WinHttpSendRequest(req, extra.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : extra.c_str(),
                          static_cast<DWORD>(extra.size()), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !WinHttpReceiveResponse(req, nullptr)) {
    return failure(GetLastError(), &dog);
  }

  HttpResult result;
  result.status = queryStatus(req);
  if (!sink.onResponse(result.status, parseHeaders(narrow(queryRawHeaders(req))))) {
    result.outcome = HttpResult::Outcome::Stopped;
    return result;
  }
  std::vector<char> buffer(request.bufferSize > 0 ? request.bufferSize : 64 * 1024);
  for (;;) {
    DWORD got = 0;
    if (!WinHttpReadData(req, buffer.data(), static_cast<DWORD>(buffer.size()), &got)) {
      HttpResult failed = failure(GetLastError(), &dog);
      failed.status = result.status;
      return failed;
    }
    if (got == 0) break;
    if (!sink.onBody(buffer.data(), got)) {
      result.outcome = HttpResult::Outcome::Stopped;
      return result;
    }
  }
  result.outcome = HttpResult::Outcome::Complete;
  return result;
}

}  // namespace
}  // namespace win

std::unique_ptr<HttpClient> newHttpClient(const HttpClientSettings& settings) {
  return std::make_unique<win::WinHttpClient>(settings);
}

}  // namespace vdh
