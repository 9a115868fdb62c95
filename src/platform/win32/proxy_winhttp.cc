/*
 * Picks the proxy for a URL from the environment and splits it into the server and the login,
 * which WinHTTP takes separately. environmentProxy makes the choice, and applyProxyCredentials
 * puts its user and password on a request handle. An empty server means that no proxy applies.
 */
#include "platform/win32/proxy_winhttp.h"

#include "base/proxy.h"
#include "base/url.h"
#include "platform/win32/environment_win32.h"
#include "platform/win32/utf16.h"

namespace vdh::win {

namespace {

// For example, "bob:p%40ss@proxy:8080/" gives server "proxy:8080", user "bob" and password "p@ss".
ProxyChoice splitProxy(const std::string& proxyUrl) {
  ProxyChoice out;
  const size_t scheme = proxyUrl.find("://");
  std::string authority = proxyUrl.substr(scheme == std::string::npos ? 0 : scheme + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // The last @ is the separator, so an unencoded @ inside the password stays in the password.
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) {
    const std::string userInfo = authority.substr(0, at);
    const size_t colon = userInfo.find(':');
    // Decoding comes after the split, so an encoded colon in the user name is not taken for the
    // separator.
    out.user = percentDecoded(userInfo.substr(0, colon));
    if (colon != std::string::npos) out.password = percentDecoded(userInfo.substr(colon + 1));
    authority = authority.substr(at + 1);
  }
  out.server = authority;
  return out;
}

void setText(HINTERNET request, DWORD option, const std::string& text) {
  std::wstring wide = widen(text);
  // These options take their length in characters, not bytes.
  WinHttpSetOption(request, option, wide.data(), static_cast<DWORD>(wide.size()));
}

}  // namespace

ProxyChoice environmentProxy(const std::string& url) {
  const Win32Environment env;
  const std::string proxy =
      proxyFor(url, proxyEnvFrom([&env](const char* name) { return env.value(name); }));
  return proxy.empty() ? ProxyChoice{} : splitProxy(proxy);
}

void applyProxyCredentials(HINTERNET request, const ProxyChoice& proxy) {
  if (proxy.server.empty() || proxy.user.empty()) return;
  setText(request, WINHTTP_OPTION_PROXY_USERNAME, proxy.user);
  setText(request, WINHTTP_OPTION_PROXY_PASSWORD, proxy.password);
}

}  // namespace vdh::win
