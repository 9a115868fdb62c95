// Threads nobody waits for, started one after another the way the page server
// starts one per connection: each runs its own work exactly once, including
// threads that end before the next one starts. Under wine this catches the
// winpthreads race between detaching and a thread's own end, which made
// threads run another thread's work or crash on an empty one.

#include "base/detached_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace vdh {
namespace {

TEST(RunDetached, EachThreadRunsItsOwnWorkOnce) {
  constexpr int kThreads = 10000;
  std::vector<std::atomic<int>> runs(kThreads);
  std::atomic<int> ended{0};
  for (int i = 0; i < kThreads; ++i) {
    // Work that owns something, as a connection's does.
    runDetached([&runs, &ended, i, own = std::make_shared<int>(i)] {
      runs[*own] += 1;
      ++ended;
    });
    // A few at a time, so that most have ended before the next one starts.
    while (i - ended.load() > 16) std::this_thread::yield();
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (ended.load() < kThreads && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(ended.load(), kThreads);
  for (int i = 0; i < kThreads; ++i) ASSERT_EQ(runs[i].load(), 1) << "thread " << i;
}

}  // namespace
}  // namespace vdh
