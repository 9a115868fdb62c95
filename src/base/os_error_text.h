#pragma once
// The text of the error the last failed system call left behind: the
// thread's last Windows error, or errno elsewhere. For calls that bypass the
// C library, whose failures errno does not hold on Windows.

#include <string>

namespace vdh {

std::string lastOsErrorText();

}  // namespace vdh
