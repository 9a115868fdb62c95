#pragma once
// The launcher replacing itself with the build that the manifest names.

#include <chrono>
#include <string>

#include "base/error.h"

namespace vdh {

struct Launcher;

// Downloads the build beside `executable`, swaps the two by renaming, starts
// the new build and asks the window to close. Nothing is shown on failure.
Error selfUpdate(Launcher& l, const std::string& executable, const std::string& path,
                 const std::string& sha256);

// Removes the build that `executable` replaced. Windows refuses to delete it
// while that build is still ending, so a refused removal is tried again on a
// thread of its own for up to `within`.
void removeReplacedBuild(const std::string& executable, std::chrono::milliseconds within);

}  // namespace vdh
