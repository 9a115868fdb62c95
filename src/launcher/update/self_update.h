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

// Where a new build is downloaded to, beside the running executable.
std::string freshBuildOf(const std::string& executable);
// Where the running executable moves once a new build takes its place.
std::string replacedBuildOf(const std::string& executable);

// Removes the build that `executable` replaced. Windows refuses to delete it
// while that build is still ending, so a refused removal is tried again on a
// thread of its own for up to `within`.
void removeReplacedBuild(const std::string& executable, std::chrono::milliseconds within);

}  // namespace vdh
