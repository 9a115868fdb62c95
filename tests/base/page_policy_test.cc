// The page's Content-Security-Policy: its own origin for everything, and the
// community's server as the one other place the page may ask.

#include <gtest/gtest.h>

#include "base/embedded_files.h"

namespace vdh {
namespace {

TEST(PagePolicy, AddsOnlyAPlainWebOriginOfTheServerToConnect) {
  struct Case {
    const char* server;
    const char* connect;
  };
  const Case cases[] = {
      {"https://q4vordhelm.com.br", "connect-src 'self' https://q4vordhelm.com.br;"},
      {"http://127.0.0.1:8080", "connect-src 'self' http://127.0.0.1:8080;"},
      {"", "connect-src 'self';"},
      {"file:///etc", "connect-src 'self';"},
      {"https://a.example; script-src *", "connect-src 'self';"},
      {"https://a.example 'unsafe-eval'", "connect-src 'self';"},
  };
  for (const auto& c : cases) {
    std::string policy = pagePolicy(c.server);
    EXPECT_NE(policy.find(c.connect), std::string::npos) << c.server << ": " << policy;
    EXPECT_TRUE(policy.starts_with("default-src 'self'; script-src 'self' 'unsafe-inline'; "))
        << policy;
    EXPECT_EQ(policy.find("*"), std::string::npos) << policy;
  }
  EXPECT_NE(pagePolicy("").find("font-src 'self';"), std::string::npos);
}

}  // namespace
}  // namespace vdh
