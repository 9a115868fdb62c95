#pragma once
// A one-line progress bar, drawn only when standard output is a terminal so
// that logs and pipes get the summary alone.

#include <chrono>
#include <cstdint>
#include <string>

namespace vdh::publish {

class ProgressBar {
 public:
  explicit ProgressBar(bool wanted);
  void start(const std::string& phase, int64_t total);
  void add(int64_t n);
  void finish();

 private:
  void draw();
  bool on_;
  std::string phase_;
  int64_t total_ = 0, done_ = 0;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace vdh::publish
