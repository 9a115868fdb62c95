// The worker pool must run every submitted task and every index of a range
// exactly once, keep a range's slot on one index at a time, start no index
// once the range is cancelled, and finish its tasks before it goes.

#include "base/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vdh {
namespace {

using namespace std::chrono_literals;

TEST(WorkerPool, RangeRunsEveryIndexOnceWithEachSlotOnOneIndexAtATime) {
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    constexpr size_t kCount = 20000;
    std::vector<std::atomic<int>> runs(kCount);
    std::vector<std::atomic<bool>> slotBusy(threads);
    std::atomic<int> overlaps{0};
    std::atomic<int> badSlots{0};
    WorkerPool pool(threads);
    pool.startEach(kCount, [&](size_t i, unsigned slot) {
      if (slot >= threads) {
        ++badSlots;
        return;
      }
      if (slotBusy[slot].exchange(true)) ++overlaps;
      ++runs[i];
      slotBusy[slot] = false;
    });
    pool.wait();
    EXPECT_EQ(badSlots.load(), 0);
    EXPECT_EQ(overlaps.load(), 0);
    for (size_t i = 0; i < kCount; ++i) ASSERT_EQ(runs[i].load(), 1) << "index " << i;
  }
}

TEST(WorkerPool, EmptyRangeEndsAtOnce) {
  WorkerPool pool(3);
  std::atomic<int> runs{0};
  pool.startEach(0, [&](size_t, unsigned) { ++runs; });
  pool.wait();
  EXPECT_EQ(runs.load(), 0);
}

TEST(WorkerPool, CancelledRangeStartsNoFurtherIndex) {
  constexpr size_t kCount = 100000;
  {
    SCOPED_TRACE("cancelled before");
    auto cancel = CancelContext::root();
    cancel->cancel();
    std::atomic<int> runs{0};
    WorkerPool pool(4);
    pool.startEach(
        kCount, [&](size_t, unsigned) { ++runs; }, cancel);
    pool.wait();
    EXPECT_EQ(runs.load(), 0);
  }
  {
    SCOPED_TRACE("one thread: indices run in order up to the cancel");
    auto cancel = CancelContext::root();
    std::vector<size_t> ran;
    WorkerPool pool(1);
    pool.startEach(
        kCount,
        [&](size_t i, unsigned) {
          ran.push_back(i);
          if (i == 5) cancel->cancel();
        },
        cancel);
    pool.wait();
    EXPECT_EQ(ran, (std::vector<size_t>{0, 1, 2, 3, 4, 5}));
  }
  {
    SCOPED_TRACE("four threads: each other loop starts at most one index it had drawn");
    auto cancel = CancelContext::root();
    std::atomic<int> late{0};
    WorkerPool pool(4);
    pool.startEach(
        kCount,
        [&](size_t i, unsigned) {
          if (cancel->cancelled()) ++late;
          if (i == 100) cancel->cancel();
        },
        cancel);
    pool.wait();
    EXPECT_LE(late.load(), 3);
  }
}

TEST(WorkerPool, WaitForTellsWhetherTheTasksEnded) {
  WorkerPool pool(2);
  std::atomic<bool> release{false};
  pool.submit([&] {
    while (!release) std::this_thread::yield();
  });
  EXPECT_FALSE(pool.waitFor(1ms));
  release = true;
  EXPECT_TRUE(pool.waitFor(60s));
}

TEST(WorkerPool, GoingAwayRunsEverySubmittedTask) {
  std::atomic<int> runs{0};
  {
    WorkerPool pool(2);
    for (int i = 0; i < 1000; ++i) pool.submit([&] { ++runs; });
  }
  EXPECT_EQ(runs.load(), 1000);
}

}  // namespace
}  // namespace vdh
