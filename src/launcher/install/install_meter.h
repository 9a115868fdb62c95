#pragma once
// Progress of one install phase, raised as onInstall at a bounded rate with a
// speed averaged over the last seconds.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "launcher/session/page.h"
#include "launcher/session/timings.h"
#include "ports/platform.h"

namespace vdh {

class InstallMeter {
 public:
  // Times by `clock` and `timings`; the events go to `page`.
  InstallMeter(const Clock& clock, const Timings& timings, const Page& page, std::string fase,
               int64_t total, int64_t feito = 0);
  InstallMeter(const InstallMeter&) = delete;
  InstallMeter& operator=(const InstallMeter&) = delete;
  void add(int64_t n);
  int64_t feito = 0;  // callers lower it directly when a download restarts from zero
  int64_t total = 0;

 private:
  struct Sample {
    std::chrono::steady_clock::time_point t;
    int64_t n;
  };
  const Clock& clock_;
  const Timings& timings_;
  const Page& page_;
  std::string fase_;
  // The first event must go out whatever the clock reads, so "never sent" is
  // kept apart from the time itself (a test clock may start at zero).
  bool enviou_ = false;
  std::chrono::steady_clock::time_point ultimoEnvio_{};
  std::deque<Sample> samples_;
};

}  // namespace vdh
