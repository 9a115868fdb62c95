/*
 * Decides which proxy address a URL goes through. proxyFor splits the URL into scheme and host
 * with port, takes the proxy variable of that scheme, and drops it when bypassed finds the host to
 * be loopback or listed in the exceptions. Hosts and exception entries pass through the same
 * splitHostPort and are lower-cased, so they compare as plain text. An empty result means a direct
 * connection, also for a URL without "://".
 */
#include "base/proxy.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "base/path_rules.h"
#include "base/text.h"

namespace vdh {

namespace {

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::optional<uint32_t> parseIPv4(std::string_view s) {
  uint32_t value = 0;
  int parts = 0;
  size_t i = 0;
  while (parts < 4) {
    size_t start = i;
    uint32_t octet = 0;
    // Three digits at most, so the octet cannot overflow; a fourth digit then fails the dot or end
    // check.
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 3) {
      octet = octet * 10 + static_cast<uint32_t>(s[i] - '0');
      ++i;
    }
    if (i == start || octet > 255) return std::nullopt;
    value = (value << 8) | octet;
    ++parts;
    if (parts < 4) {
      if (i >= s.size() || s[i] != '.') return std::nullopt;
      ++i;
    }
  }
  if (i != s.size()) return std::nullopt;
  return value;
}

struct HostPort {
  std::string host;  // lower case, IPv6 without brackets
  std::string port;  // "" when none was given
};

// "host", "host:port", "[v6]" or "[v6]:port"; a bare IPv6 address (several
// colons) is taken whole as a host.
HostPort splitHostPort(std::string_view s) {
  HostPort hp;
  if (!s.empty() && s[0] == '[') {
    auto close = s.find(']');
    // Without a closing bracket the whole text is kept as the host.
    if (close == std::string_view::npos) return {lowerAscii(s), ""};
    hp.host = lowerAscii(s.substr(1, close - 1));
    if (close + 1 < s.size() && s[close + 1] == ':') hp.port = std::string(s.substr(close + 2));
    return hp;
  }
  auto colon = s.find(':');
  if (colon != std::string_view::npos && s.find(':', colon + 1) == std::string_view::npos) {
    hp.host = lowerAscii(s.substr(0, colon));
    hp.port = std::string(s.substr(colon + 1));
  } else {
    hp.host = lowerAscii(s);
  }
  return hp;
}

// The host comes without its port here, so a colon can only belong to an IPv6 address.
bool isIpLiteral(const std::string& host) {
  return parseIPv4(host).has_value() || host.find(':') != std::string::npos;
}

struct Target {
  std::string scheme;
  HostPort addr;
};

std::optional<Target> parseUrl(std::string_view url) {
  auto sep = url.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  Target t;
  t.scheme = lowerAscii(url.substr(0, sep));
  auto rest = url.substr(sep + 3);
  // The authority ends at the first path, query or fragment mark; with none, substr takes the
  // whole rest.
  auto authority = rest.substr(0, rest.find_first_of("/?#"));
  // User information before the last '@' is no part of the host.
  auto at = authority.rfind('@');
  if (at != std::string_view::npos) authority = authority.substr(at + 1);
  t.addr = splitHostPort(authority);
  if (t.addr.port.empty()) t.addr.port = t.scheme == "https" ? "443" : "80";
  return t;
}

bool isLoopback(const std::string& host) {
  if (host == "localhost" || host == "::1") return true;
  auto v4 = parseIPv4(host);
  return v4 && (*v4 >> 24) == 127;
}

// Needs a slash in the entry. Only IPv4 is handled: a host name or an IPv6 address on either side
// gives no match.
bool matchesCidr(std::string_view entry, const std::string& host) {
  auto slash = entry.find('/');
  auto net = parseIPv4(entry.substr(0, slash));
  auto ip = parseIPv4(host);
  auto bitsText = entry.substr(slash + 1);
  if (!net || !ip || bitsText.empty() || bitsText.size() > 2) return false;
  int bits = 0;
  for (char c : bitsText) {
    if (c < '0' || c > '9') return false;
    bits = bits * 10 + (c - '0');
  }
  if (bits > 32) return false;
  uint32_t mask = bits == 0 ? 0 : ~uint32_t{0} << (32 - bits);
  return (*net & mask) == (*ip & mask);
}

bool matchesEntry(std::string_view entry, const HostPort& target) {
  if (entry.find('/') != std::string_view::npos) return matchesCidr(entry, target.host);
  auto e = splitHostPort(entry);
  if (!e.port.empty() && e.port != target.port) return false;
  if (isIpLiteral(e.host)) return e.host == target.host;
  std::string domain = e.host;
  // Only the star goes: "*.example.com" becomes ".example.com" and matches subdomains alone.
  if (domain.rfind("*.", 0) == 0) domain.erase(0, 1);
  if (domain.empty()) return false;
  if (domain[0] == '.') return endsWith(target.host, domain);
  // The added dot keeps the match on a label boundary: "example.com" covers a.example.com but not
  // badexample.com.
  return target.host == domain || endsWith(target.host, "." + domain);
}

bool bypassed(const HostPort& target, const std::string& noProxy) {
  if (isLoopback(target.host)) return true;
  size_t start = 0;
  while (start <= noProxy.size()) {
    auto comma = noProxy.find(',', start);
    if (comma == std::string::npos) comma = noProxy.size();
    // Blank entries, as from a doubled or trailing comma, are skipped below.
    auto entry = lowerAscii(trimSpace(std::string_view(noProxy).substr(start, comma - start)));
    if (entry == "*") return true;
    if (!entry.empty() && matchesEntry(entry, target)) return true;
    start = comma + 1;
  }
  return false;
}

}  // namespace

ProxyEnv proxyEnvFrom(const std::function<std::string(const char* name)>& getenv) {
  // A variable that is set but empty counts as unset, so the lower-case name is still tried.
  auto either = [&](const char* upper, const char* lower) {
    auto v = getenv(upper);
    return v.empty() ? getenv(lower) : v;
  };
  return {either("HTTP_PROXY", "http_proxy"), either("HTTPS_PROXY", "https_proxy"),
          either("NO_PROXY", "no_proxy")};
}

ProxyEnv proxyEnvFromProcess() {
  return proxyEnvFrom([](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v ? v : "");
  });
}

std::string proxyFor(const std::string& url, const ProxyEnv& env) {
  auto target = parseUrl(url);
  if (!target) return "";
  std::string proxy;
  // For any other scheme the proxy stays empty and the request goes directly.
  if (target->scheme == "https") proxy = env.httpsProxy;
  if (target->scheme == "http") proxy = env.httpProxy;
  if (proxy.empty() || bypassed(target->addr, env.noProxy)) return "";
  if (proxy.find("://") == std::string::npos) proxy = "http://" + proxy;
  return proxy;
}

}  // namespace vdh
