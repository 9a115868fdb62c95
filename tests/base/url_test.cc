#include "base/url.h"

#include <gtest/gtest.h>

namespace vdh {
namespace {

TEST(UrlOrigin, KeepsSchemeHostAndPortOnly) {
  struct Case {
    const char* url;
    const char* origin;
  };
  const Case cases[] = {
      {"http://127.0.0.1:4711/index.html", "http://127.0.0.1:4711"},
      {"http://127.0.0.1:4711", "http://127.0.0.1:4711"},
      {"HTTP://Example.COM/a?b#c", "http://example.com"},
      {"https://user:pw@host.example:8443/x", "https://host.example:8443"},
      {"http://127.0.0.1:4711?x=1", "http://127.0.0.1:4711"},
      {"about:blank", ""},
      {"data:text/html,<p>", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(urlOrigin(c.url), c.origin) << c.url;
}

TEST(SameOrigin, AdmitsOnlyTheWindowsOwnPage) {
  const std::string own = "http://127.0.0.1:4711";
  EXPECT_TRUE(sameOrigin("http://127.0.0.1:4711/", own));
  EXPECT_TRUE(sameOrigin("http://127.0.0.1:4711/index.html?x", own));
  EXPECT_FALSE(sameOrigin("http://127.0.0.1:4712/", own)) << "another port is another origin";
  EXPECT_FALSE(sameOrigin("https://127.0.0.1:4711/", own));
  EXPECT_FALSE(sameOrigin("http://127.0.0.1:4711.evil.example/", own));
  EXPECT_FALSE(sameOrigin("http://evil.example/?http://127.0.0.1:4711", own));
  EXPECT_FALSE(sameOrigin("about:blank", own));
  EXPECT_TRUE(sameOrigin("https://anything.example/", "")) << "no origin set admits all";
}

// What a request may be sent to: the scheme in any case, a host, nothing that
// would break the request line.
TEST(IsWebAddress, RequestableNeedsAHostAndNoSpaceOrControl) {
  const std::pair<const char*, bool> cases[] = {
      {"https://x/a", true},    {"HTTP://x", true},    {"Https://x?y", true},
      {"https:///a", false},    {"http://?x", false},  {"ftp://x", false},
      {"https://x/a b", false}, {"http://x\t", false}, {"", false},
  };
  for (const auto& [url, ok] : cases) {
    EXPECT_EQ(isWebAddress(url, WebAddressRule::Requestable), ok) << url;
  }
}

TEST(PercentDecoded, DecodesEscapesAndKeepsMalformedOnes) {
  const std::pair<const char*, const char*> cases[] = {
      {"a%20b", "a b"},   {"%C3%A7%c3%a3o", "ção"},
      {"100%", "100%"},   {"%2", "%2"},
      {"%zz%41", "%zzA"}, {"%%41", "%A"},
      {"a%41", "aA"},     {"sem escapes", "sem escapes"},
      {"", ""},
  };
  for (const auto& [raw, decoded] : cases) EXPECT_EQ(percentDecoded(raw), decoded) << raw;
}

}  // namespace
}  // namespace vdh
