#pragma once
// The launcher's own files, which no manifest or package entry may write: the
// executable with the ".new" and ".old" beside it, launcher.ini, and all of
// the data folder. Names compare as Windows resolves them (letter case,
// trailing dots and spaces, 8.3 short forms), wherever the launcher runs, so
// that no spelling of a name slips past.

#include <string>
#include <string_view>
#include <vector>

#include "launcher/session/launcher_paths.h"

namespace vdh {

struct OwnFiles {
  std::vector<std::string> files;    // full paths
  std::vector<std::string> folders;  // full paths: the folder and everything inside it
};

// Where a new build is downloaded to, beside the running executable.
std::string freshBuildOf(const std::string& executable);
// Where the running executable moves once a new build takes its place.
std::string replacedBuildOf(const std::string& executable);

// Those of the launcher at `paths`, whose copy in a client folder the system
// names `launcherCopyName`, for the client folder `clientDir` ("" for none).
OwnFiles ownFilesOf(const LauncherPaths& paths, const std::string& launcherCopyName,
                    const std::string& clientDir);

// True when the full path `path` names one of `own`, as the system would open
// it: a NUL ends the path there.
bool namesOwnFile(const OwnFiles& own, const std::string& path);

// True when one path element names the same file as `longName` on Windows;
// `element` may also be an 8.3 short form ("LAUNCH~1.INI") of it.
bool sameWindowsName(std::string_view element, std::string_view longName);

}  // namespace vdh
