#pragma once
// The proxy of one WinHTTP request, taken from the environment variables only.

#include <windows.h>
#include <winhttp.h>

#include <string>

namespace vdh::win {

struct ProxyChoice {
  std::string server;  // host:port as WinHTTP names a proxy; "" to go directly
  std::string user;
  std::string password;
};

// The proxy the environment names for `url`.
ProxyChoice environmentProxy(const std::string& url);

// Gives the request the credentials of its proxy, for the proxy's challenge.
void applyProxyCredentials(HINTERNET request, const ProxyChoice& proxy);

}  // namespace vdh::win
