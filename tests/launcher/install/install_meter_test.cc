// This file replaces the global allocation functions with malloc/free ones;
// GCC then sees free() paired with new and warns although they match.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

#include "launcher/install/install_meter.h"
#include "base/size_text.h"
#include "base/stream_copy.h"
#include "launcher/update/download_pass.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "launcher/session/launcher.h"
#include "support/event_log.h"
#include "support/test_platform.h"

// Counts heap allocations while a test asks for it, to show that a quiet
// progress call allocates nothing.
namespace {
std::atomic<bool> countAllocs{false};
std::atomic<int> allocs{0};
}  // namespace

void* operator new(std::size_t n) {
  if (countAllocs) ++allocs;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace vdh {
namespace {

using std::chrono::milliseconds;
using test::EventLog;
using test::ManualClock;

class MeterTest : public ::testing::Test {
 protected:
  MeterTest() : l(platform) { l.setPage(Page(nullptr, &log)); }
  struct Ev {
    int64_t feito, total, speed;
  };
  std::vector<Ev> events() const {
    std::vector<Ev> out;
    for (auto& e : log.named("onInstall")) {
      EXPECT_EQ(e.args.size(), 4u);
      out.push_back({e.args[1].get<int64_t>(), e.args[2].get<int64_t>(), e.args[3].get<int64_t>()});
    }
    return out;
  }
  Platform platform = vdh::test::testPlatform({.clock = &clock});
  ManualClock clock;
  EventLog log;
  Launcher l;
};

TEST_F(MeterTest, GatesEventsButAlwaysSendsTheFirstAndTheFinalValue) {
  InstallMeter m(l.platform().clock, l.timings(), l.page(), "baixando", 1000);
  m.add(0);  // first call raises even with nothing counted, at clock zero
  clock.advance(milliseconds(100));
  m.add(100);
  clock.advance(milliseconds(100));
  m.add(100);  // still within 250 ms: bytes wait for the next event
  clock.advance(milliseconds(60));
  m.add(50);  // 260 ms after the first event
  clock.advance(milliseconds(10));
  m.add(750);  // reaches the total within the gate
  clock.advance(milliseconds(10));
  m.add(10);  // beyond the total: still sent

  auto ev = events();
  ASSERT_EQ(ev.size(), 4u);
  EXPECT_EQ(ev[0].feito, 0);
  EXPECT_EQ(ev[1].feito, 250);
  EXPECT_EQ(ev[2].feito, 1000);
  EXPECT_EQ(ev[3].feito, 1010);
  for (auto& e : ev) EXPECT_EQ(e.total, 1000);
  auto all = log.named("onInstall");
  EXPECT_EQ(all[0].args[0], "baixando");
}

TEST_F(MeterTest, StartsFromTheBytesAlreadyHeld) {
  InstallMeter m(l.platform().clock, l.timings(), l.page(), "baixando", 1000, 400);
  m.add(1);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].feito, 401);
}

TEST_F(MeterTest, SpeedWaitsForHalfASecondOfSamplesAndTruncates) {
  InstallMeter m(l.platform().clock, l.timings(), l.page(), "baixando", int64_t{1} << 40);
  m.add(0);
  clock.advance(milliseconds(250));
  m.add(1000);  // oldest sample only 250 ms old
  clock.advance(milliseconds(250));
  m.add(1000);  // exactly 500 ms: not more than the minimum
  clock.advance(milliseconds(300));
  m.add(1001);  // 3001 bytes over 0.8 s = 3751.25/s
  auto ev = events();
  ASSERT_EQ(ev.size(), 4u);
  EXPECT_EQ(ev[0].speed, 0);
  EXPECT_EQ(ev[1].speed, 0);
  EXPECT_EQ(ev[2].speed, 0);
  EXPECT_EQ(ev[3].speed, 3751);
}

TEST_F(MeterTest, SpeedAveragesOverTheLastEightSeconds) {
  InstallMeter m(l.platform().clock, l.timings(), l.page(), "baixando", int64_t{1} << 40);
  m.add(0);
  // A slow first minute, then a fast stretch: only the window counts.
  for (int i = 0; i < 60; ++i) {
    clock.advance(milliseconds(1000));
    m.add(10);
  }
  for (int i = 0; i < 20; ++i) {
    clock.advance(milliseconds(500));
    m.add(5000);
  }
  // Samples within 8 s of the last event: 16 intervals of 500 ms, 5000 each.
  EXPECT_EQ(events().back().speed, 10000);
}

TEST_F(MeterTest, KeepsTwoSamplesWhenEventsAreFarApart) {
  InstallMeter m(l.platform().clock, l.timings(), l.page(), "baixando", int64_t{1} << 40);
  m.add(0);
  clock.advance(milliseconds(20000));
  m.add(2000);
  clock.advance(milliseconds(20000));
  m.add(4000);  // over the last two events: 4000 bytes in 20 s
  EXPECT_EQ(events()[1].speed, 100);
  EXPECT_EQ(events()[2].speed, 200);
}

TEST_F(MeterTest, SpeedTurnsNegativeAfterARestartFromZero) {
  InstallMeter m(l.platform().clock, l.timings(), l.page(), "baixando", int64_t{1} << 40, 10000);
  m.add(0);
  clock.advance(milliseconds(1000));
  m.feito -= 10000;  // the server ignored Range: counting starts over
  m.add(500);
  auto ev = events();
  EXPECT_EQ(ev.back().feito, 500);
  EXPECT_EQ(ev.back().speed, -9500);
}

TEST_F(MeterTest, QuietCallsAllocateNothing) {
  InstallMeter m(l.platform().clock, l.timings(), l.page(), "baixando", int64_t{1} << 40);
  m.add(1);
  allocs = 0;
  countAllocs = true;
  for (int i = 0; i < 1000; ++i) m.add(1);
  countAllocs = false;
  EXPECT_EQ(allocs.load(), 0);
  EXPECT_EQ(events().size(), 1u);
}

TEST_F(MeterTest, SampleListStaysShortOverALongRun) {
  InstallMeter m(l.platform().clock, l.timings(), l.page(), "baixando", int64_t{1} << 40);
  // An hour of events every 250 ms; the window must drop old samples, so the
  // speed reflects the current rate and not the average since the start.
  for (int i = 0; i < 4 * 3600; ++i) {
    clock.advance(milliseconds(250));
    m.add(i < 4 * 3500 ? 1 : 250);
  }
  EXPECT_EQ(events().back().speed, 1000);
}

// copyCtx ---------------------------------------------------------------

struct Source {
  std::vector<ReadResult> script;  // what each read returns; data is 'x' bytes
  size_t reads = 0;
  size_t lastCap = 0;
  Reader reader() {
    return [this](char* buf, size_t cap) {
      lastCap = cap;
      ReadResult r = reads < script.size() ? script[reads] : ReadResult{0, true, {}};
      ++reads;
      std::fill(buf, buf + r.n, 'x');
      return r;
    };
  }
};

TEST(CopyCtx, CopiesEveryBlockAndReportsEachOne) {
  struct Case {
    const char* name;
    std::vector<ReadResult> reads;
    int refuseWriteNo;  // 1-based, 0: none
    int64_t copied;
    std::vector<int64_t> progress;
    ErrorKind error;
  };
  const Case cases[] = {
      {"blocks then end",
       {{5, false, {}}, {7, false, {}}, {0, true, {}}},
       0,
       12,
       {5, 7},
       ErrorKind::None},
      {"data with the end", {{5, false, {}}, {3, true, {}}}, 0, 8, {5, 3}, ErrorKind::None},
      {"data with an error", {{4, false, Error::plain("quebrou")}}, 0, 4, {4}, ErrorKind::Plain},
      {"empty read goes on", {{0, false, {}}, {2, true, {}}}, 0, 2, {2}, ErrorKind::None},
      {"refused write not counted", {{5, false, {}}, {6, false, {}}}, 2, 5, {5}, ErrorKind::Format},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Source src{c.reads};
    std::string dst;
    int writes = 0;
    Writer w = [&](const char* d, size_t n) {
      if (++writes == c.refuseWriteNo) return Error::of(ErrorKind::Format, "cheio");
      dst.append(d, n);
      return Error{};
    };
    std::vector<int64_t> progress;
    auto r =
        copyCtx(CancelContext::root(), w, src.reader(), [&](int64_t n) { progress.push_back(n); });
    EXPECT_EQ(r.copied, c.copied);
    EXPECT_EQ(static_cast<int64_t>(dst.size()), c.copied);
    EXPECT_EQ(progress, c.progress);
    EXPECT_EQ(r.error.kind, c.error);
    EXPECT_EQ(src.lastCap, size_t{1} << 20);
  }
}

TEST(CopyCtx, CancellationIsTestedBeforeEveryRead) {
  auto ctx = CancelContext::root();
  ctx->cancel();
  Source already{{{5, false, {}}}};
  auto r = copyCtx(ctx, [](const char*, size_t) { return Error{}; }, already.reader(), {});
  EXPECT_EQ(already.reads, 0u);
  EXPECT_EQ(r.copied, 0);
  EXPECT_TRUE(r.error.is(ErrorKind::Cancelled));

  auto ctx2 = CancelContext::root();
  Source midway{{{5, false, {}}, {5, false, {}}, {5, true, {}}}};
  r = copyCtx(
      ctx2, [](const char*, size_t) { return Error{}; }, midway.reader(),
      [&](int64_t) { ctx2->cancel(); });
  EXPECT_EQ(midway.reads, 1u);
  EXPECT_EQ(r.copied, 5);
  EXPECT_TRUE(r.error.is(ErrorKind::Cancelled));
}

// gb -------------------------------------------------------------------

TEST(Gb, WritesMegabytesThenGigabytesWithOneDecimal) {
  constexpr int64_t MiB = int64_t{1} << 20;
  constexpr int64_t GiB = int64_t{1} << 30;
  struct Case {
    int64_t n;
    const char* text;
  };
  const Case cases[] = {
      {0, "0 MB"},
      {MiB - 1, "0 MB"},
      {512 * MiB, "512 MB"},
      {GiB - 1, "1023 MB"},
      {GiB, "1.0 GB"},
      {GiB + GiB / 4, "1.2 GB"},  // exact half: to the even digit
      {GiB + 3 * GiB / 4, "1.8 GB"},
      {GiB + GiB / 4 + 1, "1.3 GB"},
      {GiB + GiB / 2, "1.5 GB"},
      {2 * GiB + GiB / 20, "2.0 GB"},  // a hair below 2.05 GiB
      {GiB * 2 + GiB * 2 / 5 + 2 * GiB + GiB, "5.4 GB"},
      {10 * GiB, "10.0 GB"},
      {GiB * 101 / 10, "10.1 GB"},
      {GiB * 99 + GiB * 96 / 100, "100.0 GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(gb(c.n), c.text) << c.n;
}

// What the update run announces before fetching several files: megabytes
// as the installer writes them, kilobytes below one megabyte, never "0".
TEST(PassPreviewTest, SaysHowManyFilesAndHowMuch) {
  constexpr int64_t MiB = int64_t{1} << 20;
  constexpr int64_t GiB = int64_t{1} << 30;
  struct Case {
    size_t count;
    int64_t bytes;
    const char* text;
  };
  const Case cases[] = {
      {12, 340 * MiB + 5, "Baixando 12 arquivo(s), 340 MB…"},
      {2, GiB + GiB / 2, "Baixando 2 arquivo(s), 1.5 GB…"},
      {3, MiB, "Baixando 3 arquivo(s), 1 MB…"},
      {3, MiB - 1, "Baixando 3 arquivo(s), 1023 KB…"},
      {2, 10, "Baixando 2 arquivo(s), 1 KB…"},
      {2, 0, "Baixando 2 arquivo(s), 1 KB…"},
  };
  for (const auto& c : cases) EXPECT_EQ(passPreview(c.count, c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace vdh
