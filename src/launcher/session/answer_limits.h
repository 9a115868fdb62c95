#pragma once
// The largest answers the launcher reads from its server. A body past its cap
// counts as unreadable: a hostile or broken server cannot grow the process
// without bound, and nothing past the cap is ever parsed.

#include <cstddef>

namespace vdh {

struct AnswerLimits {
  size_t statusBytes = size_t{64} * 1024;           // "/api/status"
  size_t manifestBytes = size_t{64} * 1024 * 1024;  // "/api/launcher"
};

}  // namespace vdh
