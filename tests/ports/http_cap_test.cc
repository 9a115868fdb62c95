// The bandwidth cap over the libcurl client, against the loopback server:
// the rate holds for one request and for several sharing it, and a cancel
// is not held up by the wait.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/linux/http_curl.h"
#include "ports/http.h"
#include "ports/http_cap.h"
#include "support/http_recorder.h"
#include "support/test_server.h"

namespace vdh {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::Reply;

constexpr int64_t KiB = 1024;

TEST(BandwidthCapTest, HoldsTheRateForAllRequestsTogether) {
  struct Case {
    const char* name;
    int requests;
    int64_t each;
  };
  const Case cases[] = {{"one request", 1, 512 * KiB}, {"four at once", 4, 128 * KiB}};
  const int64_t rate = 256 * KiB;
  // The bucket starts with a quarter second saved up.
  const auto expected = std::chrono::duration<double>((512 * KiB - rate / 4) / double(rate));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestServer server;
    server.serve("/f", Reply::ok(std::string(static_cast<size_t>(c.each), 'x')));
    auto client = capBandwidth(newHttpClient({10s, 20s}), rate);
    std::vector<test::HttpRecorder> sinks(static_cast<size_t>(c.requests));
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    for (auto& sink : sinks) {
      threads.emplace_back([&] {
        HttpRequest r;
        r.url = server.url("/f");
        EXPECT_EQ(client->get(r, sink).outcome, HttpResult::Outcome::Complete);
      });
    }
    for (auto& t : threads) t.join();
    const std::chrono::duration<double> took = Clock::now() - start;
    for (const auto& sink : sinks) EXPECT_EQ(sink.body.size(), static_cast<size_t>(c.each));
    // Never faster than the cap; slower only by what a busy machine (or a
    // sanitizer) costs, not by a second wait of the bucket.
    EXPECT_GE(took.count(), 0.9 * expected.count());
    EXPECT_LE(took.count(), 1.6 * expected.count());
  }
}

TEST(BandwidthCapTest, CancelEndsTheWaitAtOnce) {
  test::TestServer server;
  server.serve("/f", Reply::ok(std::string(512 * KiB, 'x')));
  auto client = capBandwidth(newHttpClient({10s, 20s}), 16 * KiB);
  HttpRequest r;
  r.url = server.url("/f");
  r.cancel = CancelContext::root();
  std::thread canceller([&] {
    std::this_thread::sleep_for(300ms);
    r.cancel->cancel();
  });
  test::HttpRecorder sink;
  const auto start = Clock::now();
  auto result = client->get(r, sink);
  canceller.join();
  EXPECT_EQ(result.outcome, HttpResult::Outcome::Cancelled);
  EXPECT_LT(Clock::now() - start, 1500ms);
  EXPECT_LT(sink.body.size(), static_cast<size_t>(64 * KiB));
}

}  // namespace
}  // namespace vdh
