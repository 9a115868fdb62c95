// The task queue must run every task once, in posting order, on its one
// consumer; closing must either run or drop what is pending, as asked; and a
// consumer that the system wakes must be told to wake exactly when it sleeps.

#include "base/task_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vdh {
namespace {

using namespace std::chrono_literals;

TEST(TaskQueue, ManyProducersKeepEachOnesOrder) {
  constexpr int kProducers = 4;
  constexpr int kEach = 5000;
  TaskQueue queue;
  std::vector<int> lastSeen(kProducers, -1);  // the consumer's own
  int outOfOrder = 0;
  int ran = 0;
  std::thread consumer([&] {
    while (queue.runNext()) ++ran;
  });
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i) {
        queue.post([&, p, i] {
          if (lastSeen[p] != i - 1) ++outOfOrder;
          lastSeen[p] = i;
        });
      }
    });
  }
  for (auto& t : producers) t.join();
  queue.close(TaskQueue::Close::Drain);
  consumer.join();
  EXPECT_EQ(ran, kProducers * kEach);
  EXPECT_EQ(outOfOrder, 0);
  for (int p = 0; p < kProducers; ++p) EXPECT_EQ(lastSeen[p], kEach - 1);
}

TEST(TaskQueue, RunPendingRunsTasksPostedMeanwhileInOrder) {
  TaskQueue queue;
  std::vector<int> order;
  queue.post([&] {
    order.push_back(1);
    queue.post([&] { order.push_back(3); });
  });
  queue.post([&] { order.push_back(2); });
  EXPECT_EQ(queue.pending(), 2u);
  EXPECT_EQ(queue.runPending(), 3u);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(queue.runPending(), 0u);
}

TEST(TaskQueue, ClosingDrainsOrDiscardsWhatIsPending) {
  struct Case {
    TaskQueue::Close how;
    int ranAfterClose;
  };
  for (const Case c : {Case{TaskQueue::Close::Drain, 2}, Case{TaskQueue::Close::Discard, 0}}) {
    SCOPED_TRACE(c.how == TaskQueue::Close::Drain ? "drain" : "discard");
    TaskQueue queue;
    int ran = 0;
    queue.post([&] { ++ran; });
    queue.post([&] { ++ran; });
    queue.close(c.how);
    EXPECT_TRUE(queue.closed());
    EXPECT_FALSE(queue.post([&] { ran += 100; }));
    while (queue.runNext()) {
    }
    EXPECT_EQ(ran, c.ranAfterClose);
    EXPECT_FALSE(queue.runNext(1ms));
    queue.waitIdle();  // nothing pending, nothing running
  }
}

TEST(TaskQueue, DiscardLetsTheRunningTaskEndAndWaitIdleWaitsForIt) {
  TaskQueue queue;
  std::atomic<bool> started{false};
  std::atomic<bool> release{false};
  bool ended = false;
  int dropped = 0;
  queue.post([&] {
    started = true;
    while (!release) std::this_thread::yield();
    ended = true;
  });
  queue.post([&] { ++dropped; });
  std::thread consumer([&] {
    while (queue.runNext()) {
    }
  });
  while (!started) std::this_thread::yield();
  queue.close(TaskQueue::Close::Discard);
  std::thread releaser([&] {
    std::this_thread::sleep_for(5ms);
    release = true;
  });
  queue.waitIdle();
  EXPECT_TRUE(ended);
  releaser.join();
  consumer.join();
  EXPECT_EQ(dropped, 0);
}

TEST(TaskQueue, WaitingConsumerWakesForAPostAndTimesOutWithoutOne) {
  TaskQueue queue;
  EXPECT_FALSE(queue.runNext(1ms));
  std::atomic<bool> ran{false};
  bool gotOne = false;
  std::thread consumer([&] { gotOne = queue.runNext(60s); });
  queue.post([&] { ran = true; });
  consumer.join();
  EXPECT_TRUE(gotOne);
  EXPECT_TRUE(ran);
}

// A UI loop posts one wake-up per sleep: the first task after the consumer
// found the queue empty wakes it, later ones ride along.
TEST(TaskQueue, PostSaysWhenTheConsumerSleeps) {
  TaskQueue queue;
  EXPECT_TRUE(queue.post([] {}));
  EXPECT_FALSE(queue.post([] {}));
  EXPECT_TRUE(queue.runNext(0ns));
  EXPECT_FALSE(queue.post([] {}));  // the consumer has not looked since
  EXPECT_EQ(queue.runPending(), 2u);
  EXPECT_TRUE(queue.post([] {}));
  EXPECT_TRUE(queue.runNext(0ns));
  EXPECT_FALSE(queue.runNext(0ns));
  EXPECT_TRUE(queue.post([] {}));
  queue.close(TaskQueue::Close::Discard);
  EXPECT_FALSE(queue.post([] {}));
}

}  // namespace
}  // namespace vdh
