/*
 * Redraws one terminal line in place as bytes are reported: start sets a phase and its total, add
 * counts towards it, and finish fills the bar and ends the line.
 */
#include "publish/progress_bar.h"

#include <unistd.h>

#include <cstdio>

namespace vdh::publish {

ProgressBar::ProgressBar(bool wanted) : on_(wanted && isatty(STDOUT_FILENO) == 1) {}

void ProgressBar::start(const std::string& phase, int64_t total) {
  phase_ = phase;
  total_ = total;
  done_ = 0;
  last_ = {};
  draw();
}

void ProgressBar::add(int64_t n) {
  done_ += n;
  auto now = std::chrono::steady_clock::now();
  if (now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  draw();
}

void ProgressBar::finish() {
  if (!on_) return;
  done_ = total_;
  draw();
  std::printf("\n");
  std::fflush(stdout);
}

void ProgressBar::draw() {
  if (!on_) return;
  constexpr int kWidth = 30;
  // A phase with nothing to do shows as complete instead of dividing by zero; 15 of 60 bytes gives
  // 0.25, so 7 of 30 marks and 25%.
  double part = total_ > 0 ? static_cast<double>(done_) / static_cast<double>(total_) : 1.0;
  if (part > 1) part = 1;
  int filled = static_cast<int>(part * kWidth);
  std::printf("\r%-22s [%s%s] %3d%%", phase_.c_str(), std::string(filled, '#').c_str(),
              std::string(kWidth - filled, '-').c_str(), static_cast<int>(part * 100));
  std::fflush(stdout);
}

}  // namespace vdh::publish
