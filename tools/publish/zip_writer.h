#pragma once
// Writes a ZIP archive of files on disk, deflated with zlib (the library both
// builds already link), ZIP64 where sizes or offsets need it. The output is a
// pure function of the inputs: entries in the given order, times from the
// files themselves, fixed attributes, no fields that vary between runs.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/error.h"

namespace vdh::publish {

struct ZipInput {
  std::string name;    // "/"-separated name inside the archive
  std::string source;  // file on disk
  int64_t mtimeSeconds = 0;
};

// Writes `inputs` to `path`; `progress` gets the count of source bytes read.
Error writeZip(const std::string& path, const std::vector<ZipInput>& inputs,
               const std::function<void(int64_t)>& progress);

}  // namespace vdh::publish
