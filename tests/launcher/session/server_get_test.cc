/*
 * Checks what httpGet makes of a server's answer, using the real HTTP client against a local test
 * server. Failures come back in two ways: as an error when no usable answer arrived, or as a value
 * marked incomplete when the body stopped after a 200. The remaining tests cover the total time
 * limit and the number of redirects followed.
 */
#include "launcher/session/server_get.h"

#include <gtest/gtest.h>

#include "launcher/session/timings.h"
#include "platform/linux/http_curl.h"
#include "support/test_server.h"

namespace vdh {
namespace {

using std::chrono::milliseconds;
using test::Reply;
using test::TestServer;
using Clock = std::chrono::steady_clock;

class HttpGetTest : public ::testing::Test {
 protected:
  TestServer server;
  std::unique_ptr<HttpClient> http = newHttpClient(Timings{}.httpClient());
};

// Other 2xx codes are errors too: a 206 would pass off part of a body as the whole. The 301 has no
// Location to follow, so its own status is reported.
TEST_F(HttpGetTest, OnlyStatus200IsAnAnswer) {
  struct Case {
    Reply reply;
    const char* error;  // "" when the body comes back
  } cases[] = {
      {Reply::ok("{\"files\":[]}"), ""},
      {Reply::withStatus(204), "o servidor respondeu 204"},
      {Reply::withStatus(206, "part"), "o servidor respondeu 206"},
      {Reply::withStatus(301, "no Location"), "o servidor respondeu 301"},
      {Reply::withStatus(304), "o servidor respondeu 304"},
      {Reply::withStatus(404, "missing"), "o servidor respondeu 404"},
      {Reply::withStatus(500, "boom"), "o servidor respondeu 500"},
      {Reply::withStatus(503, "busy"), "o servidor respondeu 503"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.status);
    server.serve("/api/launcher", c.reply);
    auto r = httpGet(*http, server.url("/api/launcher"), milliseconds(5000));
    EXPECT_EQ(r.error.text, c.error);
    if (r.ok()) {
      EXPECT_EQ(r.value.data, c.reply.body);
      EXPECT_TRUE(r.value.complete);
    }
  }
}

TEST_F(HttpGetTest, TransportFailureCarriesTheTransportsText) {
  int port;
  {
    // The server is destroyed before the request, which leaves a port where nothing should be
    // listening.
    TestServer gone;
    port = gone.port();
  }
  auto r = httpGet(*http, "http://127.0.0.1:" + std::to_string(port) + "/x", milliseconds(0));
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error.text.find(std::to_string(port)), std::string::npos) << r.error.text;
  EXPECT_EQ(r.error.text.find("o servidor respondeu"), std::string::npos);
}

// Once a 200 has arrived the result is ok() even if the body breaks off, and the 20000 bytes
// received are kept. Callers must check complete before they use the data as a whole.
TEST_F(HttpGetTest, BodyBrokenOffAfter200IsAnIncompleteAnswer) {
  server.serve("/a", Reply::ok(std::string(50000, 'z')).cutAfter(20000));
  auto r = httpGet(*http, server.url("/a"), milliseconds(5000));
  ASSERT_TRUE(r.ok()) << r.error.text;
  EXPECT_FALSE(r.value.complete);
  EXPECT_FALSE(r.value.readError.empty());
  EXPECT_EQ(r.value.data.size(), 20000u);
}

TEST_F(HttpGetTest, TimeLimitCoversHeadersBodyAndRedirects) {
  // With a limit of 300 ms, /late fails before its headers come at 3000 ms. /slow sends 40 bytes
  // in steps of 4 every 100 ms, about a second in all, so its headers arrive in time and the limit
  // cuts the body.
  server.serve("/late", Reply::ok("x").delayHeaders(milliseconds(3000)));
  server.serve("/slow", Reply::ok(std::string(40, 's')).drip(4, milliseconds(100)));
  server.redirectChain("/via", 3, "/slow");

  auto start = Clock::now();
  auto late = httpGet(*http, server.url("/late"), milliseconds(300));
  EXPECT_EQ(late.error.text, "total time limit exceeded");
  EXPECT_LT(Clock::now() - start, milliseconds(1500));

  start = Clock::now();
  auto slow = httpGet(*http, server.url("/via"), milliseconds(300));
  ASSERT_TRUE(slow.ok()) << "the headers came in time: " << slow.error.text;
  EXPECT_FALSE(slow.value.complete);
  EXPECT_EQ(slow.value.readError, "total time limit exceeded");
  EXPECT_LT(slow.value.data.size(), 40u);
  EXPECT_LT(Clock::now() - start, milliseconds(1500));

  // Zero means no limit, so the same slow body now arrives in full.
  auto unlimited = httpGet(*http, server.url("/via"), milliseconds(0));
  ASSERT_TRUE(unlimited.ok());
  EXPECT_TRUE(unlimited.value.complete);
  EXPECT_EQ(unlimited.value.data, std::string(40, 's'));
}

// Ten is the last number of redirects that still works; the eleventh gives an error and not the
// redirect's own answer.
TEST_F(HttpGetTest, TenRedirectsAreFollowedAnEleventhFails) {
  server.serve("/end", Reply::ok("fim"));
  server.redirectChain("/ten", 10, "/end");
  server.redirectChain("/eleven", 11, "/end");
  auto ten = httpGet(*http, server.url("/ten"), milliseconds(5000));
  ASSERT_TRUE(ten.ok()) << ten.error.text;
  EXPECT_EQ(ten.value.data, "fim");
  auto eleven = httpGet(*http, server.url("/eleven"), milliseconds(5000));
  EXPECT_EQ(eleven.error.text, "stopped after 10 redirects");
}

}  // namespace
}  // namespace vdh
