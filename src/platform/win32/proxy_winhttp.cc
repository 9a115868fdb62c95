#include "platform/win32/proxy_winhttp.h"

#include "core/paths.h"
#include "core/url_origin.h"
#include "platform/win32/environment_win32.h"
#include "platform/win32/utf16.h"

namespace vdh::win {

namespace {

std::string firstSet(const Environment& env, const char* upper, const char* lower) {
  std::string v = env.value(upper);
  return v.empty() ? env.value(lower) : v;
}

std::string hostOf(const std::string& url) {
  std::string origin = urlOrigin(url);
  std::string host = origin.substr(origin.find("://") + 3);
  if (!host.empty() && host[0] == '[') return host.substr(0, host.find(']') + 1);
  return host.substr(0, host.find(':'));
}

bool excluded(const std::string& host, const std::string& noProxy) {
  if (host == "localhost" || host.rfind("127.", 0) == 0 || host == "[::1]") return true;
  size_t start = 0;
  while (start <= noProxy.size()) {
    size_t end = noProxy.find(',', start);
    if (end == std::string::npos) end = noProxy.size();
    std::string entry = lowerText(trimSpace(noProxy.substr(start, end - start)));
    start = end + 1;
    if (entry.empty()) continue;
    if (entry == "*") return true;
    entry = entry.substr(0, entry.rfind(':') == std::string::npos || entry[0] == '['
                                ? std::string::npos
                                : entry.rfind(':'));
    if (!entry.empty() && entry[0] == '.') entry = entry.substr(1);
    if (host == entry) return true;
    if (host.size() > entry.size() && host.ends_with("." + entry)) return true;
  }
  return false;
}

}  // namespace

void applyEnvironmentProxy(HINTERNET request, const std::string& url) {
  Win32Environment env;
  const bool secure = url.rfind("https://", 0) == 0;
  const std::string proxy = secure ? firstSet(env, "HTTPS_PROXY", "https_proxy")
                                   : firstSet(env, "HTTP_PROXY", "http_proxy");
  if (proxy.empty()) return;
  const std::string host = lowerText(hostOf(url));
  if (excluded(host, firstSet(env, "NO_PROXY", "no_proxy"))) return;
  const std::string proxyUrl = proxy.find("://") == std::string::npos ? "http://" + proxy : proxy;
  std::string server = urlOrigin(proxyUrl);
  server = server.substr(server.find("://") + 3);
  if (server.empty()) return;
  std::wstring wide = widen(server);
  WINHTTP_PROXY_INFO info{};
  info.dwAccessType = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
  info.lpszProxy = wide.data();
  WinHttpSetOption(request, WINHTTP_OPTION_PROXY, &info, sizeof(info));
}

}  // namespace vdh::win
