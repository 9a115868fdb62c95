#pragma once
// A file written straight through to the disk, so that a refused write is seen
// at the call that made it and not later when a buffer is flushed.

#include <fstream>
#include <string>

namespace vdh {

class OutFile {
 public:
  enum class Mode { Append, Truncate };
  // Creates the file with mode 0644 when it is missing.
  bool open(const std::string& path, Mode mode);
  bool write(const char* data, size_t n);
  bool close();
  bool isOpen() const { return out_.is_open(); }

 private:
  std::ofstream out_;
};

}  // namespace vdh
