/*
 * Checks how the proxy for a URL is chosen. proxyEnvFrom reads the settings through a lookup
 * function the caller passes in, so the tests need not touch the real environment. proxyFor then
 * takes the setting for the URL's scheme, unless the host is local or matches an exception; an
 * empty answer means a direct connection.
 */
#include "base/proxy.h"

#include <gtest/gtest.h>

#include <map>

namespace vdh {
namespace {

struct ProxyCase {
  const char* name;
  const char* url;
  // Filled in the order HTTP proxy, HTTPS proxy, exceptions.
  ProxyEnv env;
  const char* want;  // "" for a direct connection
};

TEST(ProxyFor, ChoosesBySchemeAndHonoursExceptions) {
  // Two different addresses show which setting was used, and the empty exception list shows that
  // local hosts go direct without being listed.
  const ProxyEnv both{"http://hp:1", "http://sp:2", ""};
  const ProxyCase cases[] = {
      {"http uses HTTP_PROXY", "http://game.example/a", both, "http://hp:1"},
      {"https uses HTTPS_PROXY", "https://game.example/a", both, "http://sp:2"},
      {"scheme case ignored", "HTTPS://game.example/a", both, "http://sp:2"},
      {"https without HTTPS_PROXY is direct", "https://game.example/", {"http://hp:1", "", ""}, ""},
      {"http without HTTP_PROXY is direct", "http://game.example/", {"", "http://sp:2", ""}, ""},
      {"nothing set", "https://game.example/", {}, ""},
      {"scheme added when missing", "http://game.example/", {"hp:3128", "", ""}, "http://hp:3128"},
      {"other schemes kept", "https://a.example/", {"", "socks5://s:1080", ""}, "socks5://s:1080"},
      {"localhost never proxied", "http://localhost:8080/", both, ""},
      {"loopback never proxied", "http://127.0.0.2:8080/", both, ""},
      {"IPv6 loopback never proxied", "http://[::1]:8080/", both, ""},
      {"star turns proxies off", "https://game.example/", {"", "http://sp:2", " * "}, ""},
      {"domain matches itself", "https://game.example/", {"", "http://sp:2", "game.example"}, ""},
      {"domain matches subdomains",
       "https://cdn.game.example/",
       {"", "http://sp:2", "game.example"},
       ""},
      {"domain is not a mere suffix",
       "https://endgame.example/",
       {"", "http://sp:2", "game.example"},
       "http://sp:2"},
      {"leading dot: subdomains only",
       "https://game.example/",
       {"", "http://sp:2", ".game.example"},
       "http://sp:2"},
      {"leading dot matches a subdomain",
       "https://a.game.example/",
       {"", "http://sp:2", ".game.example"},
       ""},
      {"star-dot like leading dot",
       "https://a.game.example/",
       {"", "http://sp:2", "*.game.example"},
       ""},
      {"entries trimmed and case-folded",
       "https://GAME.example/",
       {"", "http://sp:2", "other.org , Game.Example ,"},
       ""},
      {"host:port matches that port",
       "https://game.example:8443/",
       {"", "http://sp:2", "game.example:8443"},
       ""},
      {"host:port on the default port",
       "https://game.example/",
       {"", "http://sp:2", "game.example:443"},
       ""},
      {"host:port other port",
       "https://game.example/",
       {"", "http://sp:2", "game.example:8443"},
       "http://sp:2"},
      {"IP entry", "http://10.1.2.3/", {"http://hp:1", "", "10.1.2.3"}, ""},
      {"IP entry with port",
       "http://10.1.2.3:81/",
       {"http://hp:1", "", "10.1.2.3:80"},
       "http://hp:1"},
      {"IP entry is no domain",
       "http://110.1.2.3/",
       {"http://hp:1", "", "10.1.2.3"},
       "http://hp:1"},
      {"CIDR inside", "http://192.168.7.9/", {"http://hp:1", "", "192.168.0.0/16"}, ""},
      {"CIDR outside", "http://192.169.7.9/", {"http://hp:1", "", "192.168.0.0/16"}, "http://hp:1"},
      {"CIDR does not match names",
       "http://host.lan/",
       {"http://hp:1", "", "0.0.0.0/0"},
       "http://hp:1"},
      {"user info ignored", "http://u:p@game.example/", {"http://hp:1", "", "game.example"}, ""},
      {"IPv6 literal entry", "http://[fd00::1]:80/", {"http://hp:1", "", "[fd00::1]"}, ""},
      {"no URL at all", "game.example", both, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(proxyFor(c.url, c.env), c.want);
  }
}

TEST(ProxyEnvFrom, UpperCaseFirstThenLowerCase) {
  // One variable is set in both cases, one only in lower case, and one is empty in upper case, so
  // each way of choosing shows in a different field.
  std::map<std::string, std::string> vars = {
      {"HTTP_PROXY", "http://upper:1"},  {"http_proxy", "http://lower:1"},
      {"https_proxy", "http://lower:2"}, {"NO_PROXY", ""},
      {"no_proxy", "lower.example"},
  };
  // Indexing the map yields an empty text for a name it lacks, such as HTTPS_PROXY, so unset and
  // empty look the same to the code under test.
  auto env = proxyEnvFrom([&](const char* name) { return vars[name]; });
  EXPECT_EQ(env.httpProxy, "http://upper:1");
  EXPECT_EQ(env.httpsProxy, "http://lower:2");
  EXPECT_EQ(env.noProxy, "lower.example") << "an empty upper-case value counts as unset";
}

}  // namespace
}  // namespace vdh
