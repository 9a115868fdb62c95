#pragma once
// A cancellable copy in large blocks from any source of bytes to any sink,
// reporting each block to a progress callback.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "base/cancel.h"
#include "base/error.h"

namespace vdh {

// A source of bytes: returns how many were read into buf (0 at the end), or an error.
// Data and the end may come together: `end` is set when no more data follows.
struct ReadResult {
  size_t n = 0;
  bool end = false;
  Error error;
};
using Reader = std::function<ReadResult(char* buf, size_t cap)>;
using Writer = std::function<Error(const char* data, size_t n)>;

struct CopyResult {
  int64_t copied = 0;
  Error error;
};
CopyResult copyCtx(const CancelPtr& ctx, const Writer& dst, const Reader& src,
                   const std::function<void(int64_t)>& progress);

}  // namespace vdh
