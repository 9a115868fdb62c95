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

// What a log keeps of an address: never a password, a token in the query or a fragment.
TEST(AddressForLog, DropsUserInfoQueryAndFragment) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://q4.example/api/launcher", "https://q4.example/api/launcher"},
      {"https://ana:segredo@q4.example:8443/a/b.u", "https://q4.example:8443/a/b.u"},
      {"http://ana@127.0.0.1:80/x?token=abc#y", "http://127.0.0.1:80/x"},
      {"https://cdn.example/pkg.zip?sig=abc&exp=1", "https://cdn.example/pkg.zip"},
      {"https://cdn.example/a@b/c", "https://cdn.example/a@b/c"},
      {"https://u:p@host", "https://host"},
      {"sem-esquema?x", "sem-esquema"},
  };
  for (const auto& [url, kept] : cases) EXPECT_EQ(addressForLog(url), kept) << url;
}

}  // namespace
}  // namespace vdh
