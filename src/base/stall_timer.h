#pragma once
// A watchdog on its own thread: unless restarted within `limit`, it calls
// `onExpire` once. Used to cut a download that stopped delivering bytes.

#include <chrono>
#include <condition_variable>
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
  void run();

  std::chrono::milliseconds limit_;
  std::function<void()> onExpire_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::chrono::steady_clock::time_point deadline_;
  bool stopped_ = false;
  std::thread thread_;
};

}  // namespace vdh
