#pragma once
// A text file that grows up to a size and then moves aside, keeping a fixed
// number of generations (name, name.1, name.2, …), so that it never fills a disk.

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace vdh {

struct RotationLimits {
  int64_t maxBytes = 1 << 20;  // per file
  int files = 3;               // the file and its older generations together
};

class RotatingFile {
 public:
  RotatingFile(std::string path, RotationLimits limits) : path_(std::move(path)), limits_(limits) {}

  // Appends one line (a newline is added). A line that would take the file
  // past its size starts a new generation first. False when it could not be written.
  bool appendLine(std::string_view line);
  // Hands what was appended to the system.
  void flush();
  // Up to `n` last lines across the generations, oldest first.
  std::vector<std::string> lastLines(size_t n);

  // The name of generation `k` (0 is the file itself).
  std::string generation(int k) const;

 private:
  bool openForAppend();
  void rotate();

  const std::string path_;
  const RotationLimits limits_;
  std::ofstream out_;
  int64_t size_ = 0;
};

}  // namespace vdh
