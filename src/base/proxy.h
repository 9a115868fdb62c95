#pragma once
// Which proxy a request goes through, decided from the environment alone (the
// operating system's proxy settings are never consulted). The rules follow the
// ones players and admins know from Go programs and curl:
//   HTTPS_PROXY for https addresses, HTTP_PROXY for http addresses, NO_PROXY for
//   exceptions; each name is read in upper case first, then in lower case.
//   NO_PROXY: comma-separated entries; "*" turns proxies off; "example.com"
//   matches the domain and its subdomains, ".example.com" only subdomains;
//   "host:port" matches that port only; IPv4 addresses and IPv4 CIDR blocks.
//   localhost and loopback addresses are never proxied.

#include <functional>
#include <string>

namespace vdh {

struct ProxyEnv {
  std::string httpProxy;
  std::string httpsProxy;
  std::string noProxy;
};

// Reads the variables through `getenv` (returns "" for an unset name).
ProxyEnv proxyEnvFrom(const std::function<std::string(const char* name)>& getenv);
ProxyEnv proxyEnvFromProcess();

// The proxy address for `url` ("http://" added when it names no scheme), or ""
// when the request goes directly.
std::string proxyFor(const std::string& url, const ProxyEnv& env);

}  // namespace vdh
