#pragma once
// The launcher replacing itself with the build that the manifest names.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "base/error.h"
#include "formats/manifest.h"
#include "launcher/update/update_context.h"

namespace vdh {

// Downloads the build beside `executable`, swaps the two by renaming, starts
// the new build and asks the window to close. Nothing is shown on failure.
// With the build's `size` and chunk index, it patches the running build.
Error selfUpdate(const UpdateContext& l, const std::string& executable, const std::string& path,
                 const std::string& sha256, int64_t size = 0,
                 const std::optional<ChunksRef>& chunks = std::nullopt);

// Puts the verified build at freshBuildOf(executable) in the executable's
// place and keeps the running build at replacedBuildOf(executable). The new
// build's data is on the disk before any name changes. Where the system lets
// a rename replace a running program (POSIX) the executable's name always
// holds a whole build, the old or the new; Windows refuses that, so there
// the running build moves aside and the new one takes its name right after.
Error swapInFreshBuild(const std::string& executable);

// Finishes a swap cut between its two renames (Windows), which left no file
// under the executable's name: the fresh build, whole since it was flushed
// before the first rename, takes the name, or else the replaced build takes
// it back. Nothing changes while the executable is there.
void repairInterruptedSwap(const std::string& executable);

// At start, repairInterruptedSwap for the builds this launcher knows of: its
// own, `exePath`, and the copy an install placed in the client folder, which
// the player's shortcut starts.
void repairInterruptedSwaps(const std::string& exePath, const std::string& launcherCopyName,
                            const std::string& clientDir);

// Removes the build that `executable` replaced. Windows refuses to delete it
// while that build is still ending, so a refused removal is tried again on a
// thread of its own for up to `within`.
void removeReplacedBuild(const std::string& executable, std::chrono::milliseconds within);

}  // namespace vdh
