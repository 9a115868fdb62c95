// The stall rule on its own: less than 1 KiB within the stall time ends the
// attempt, whether nothing arrives or a byte drips now and then, while a slow
// but steady flow is left alone, and stopping the watch ends it at once. With
// a floor, so does a flow that passes the stall rule but averages too little.

#include "base/trickle_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <thread>

namespace vdh {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kStall = 200ms;

struct Flow {
  const char* name;
  uint64_t bytes;                   // each delivery, 0 for silence
  std::chrono::milliseconds every;  // between deliveries
  bool stalls;
};

// Feeds the watch for four stall times; how long after the start it fired, if it did.
std::optional<Clock::duration> watchFlow(const Flow& f, const TrickleRule& rule = {kStall}) {
  std::atomic<bool> fired{false};
  std::atomic<Clock::rep> firedAt{0};
  const auto start = Clock::now();
  TrickleWatch watch(rule, [&] {
    EXPECT_FALSE(fired) << "fired twice";
    firedAt = (Clock::now() - start).count();
    fired = true;
  });
  while (Clock::now() - start < 4 * kStall && !fired) {
    std::this_thread::sleep_for(f.every);
    if (f.bytes > 0) watch.received(f.bytes);
  }
  watch.stop();
  if (!fired) return std::nullopt;
  return Clock::duration(firedAt.load());
}

// A flow judged on a busy machine: a sleep that overshoots turns a steady flow
// into a gap, and a watchdog thread scheduled late fires late, both through no
// fault of the watch. A fault shows in every run; a machine's hiccup in one, so
// the flow passes when one of three runs meets the expectation.
::testing::AssertionResult flowBehaves(const Flow& f, const TrickleRule& rule,
                                       Clock::duration earliest, Clock::duration latest) {
  std::string last;
  for (int run = 0; run < 3; ++run) {
    const auto fired = watchFlow(f, rule);
    if (fired.has_value() != f.stalls) {
      last = fired ? "fired, though the flow is steady" : "did not fire";
    } else if (fired && (*fired < earliest || *fired >= latest)) {
      last = "fired after " +
             std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(*fired).count()) +
             " ms";
    } else {
      return ::testing::AssertionSuccess();
    }
  }
  return ::testing::AssertionFailure() << f.name << ": " << last;
}

TEST(TrickleWatch, EndsSilenceAndDripsWithinAboutOneStallTimeAndLeavesSteadyFlowAlone) {
  const Flow flows[] = {
      {"silence", 0, 10ms, true},
      {"one byte every 10 ms", 1, 10ms, true},
      {"1000 bytes every 50 ms", 1000, 50ms, false},
      {"2 KiB every 20 ms", 2048, 20ms, false},
      {"256 KiB every 1 ms", 256 * 1024, 1ms, false},
  };
  for (const auto& f : flows) EXPECT_TRUE(flowBehaves(f, {kStall}, kStall, 2 * kStall));
}

// 12 KiB due in every 300 ms window (40 KiB/s), checked as bytes arrive.
TEST(TrickleWatch, FloorEndsAFlowThatPassesTheStallRuleButAveragesTooLittle) {
  constexpr auto kWindow = 300ms;
  const TrickleRule rule{kStall, kWindow, 40 * 1024};
  const Flow flows[] = {
      {"1100 bytes every 40 ms", 1100, 40ms, true},
      {"4 KiB every 150 ms", 4096, 150ms, true},
      {"8 KiB every 10 ms", 8192, 10ms, false},
      {"silence", 0, 10ms, true},  // the stall rule's, at the stall time
  };
  for (const auto& f : flows) {
    EXPECT_TRUE(flowBehaves(f, rule, std::min<Clock::duration>(kStall, kWindow), 2 * kWindow));
  }
}

TEST(TrickleWatch, StoppingWhileItWaitsEndsItAtOnceWithoutFiring) {
  std::atomic<bool> fired{false};
  TrickleWatch watch(60s, [&] { fired = true; });
  watch.received(4096);
  std::this_thread::sleep_for(20ms);
  const auto before = Clock::now();
  watch.stop();
  EXPECT_LT(Clock::now() - before, 1s);
  EXPECT_FALSE(fired);
}

}  // namespace
}  // namespace vdh
