#pragma once
// Targets whose reader takes a file get the input through one scratch file per
// process, in memory-backed /dev/shm when there is one.

#include <unistd.h>

#include <string>
#include <string_view>

#include "base/files.h"

namespace vdh::fuzz {

inline std::string scratchFile(const std::string& name) {
  std::string dir = isDir("/dev/shm") ? "/dev/shm" : "/tmp";
  return dir + "/vdh-fuzz-" + std::to_string(getpid()) + "-" + name;
}

inline std::string_view bytes(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace vdh::fuzz
