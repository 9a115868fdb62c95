#pragma once
// A watchdog on its own thread: unless restarted within `limit`, it calls
// `onExpire` once. Used to cut a download that stopped delivering bytes.
//
// A restart only stores the time in an atomic: the transfer that restarts it
// many times a second never takes a lock nor wakes the watchdog. The watchdog
// sleeps until the earliest moment the limit could run out, reads the last
// restart, and sleeps again until the new deadline when there was one.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace vdh {

class StallTimer {
 public:
  StallTimer(std::chrono::milliseconds limit, std::function<void()> onExpire);
  ~StallTimer();
  StallTimer(const StallTimer&) = delete;
  StallTimer& operator=(const StallTimer&) = delete;

  void restart();
  void stop();

 private:
  using Clock = std::chrono::steady_clock;
  void run();
  Clock::time_point deadline() const;

  std::chrono::milliseconds limit_;
  std::function<void()> onExpire_;
  std::atomic<Clock::rep> lastRestart_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stopped_ = false;
  std::thread thread_;
};

}  // namespace vdh
