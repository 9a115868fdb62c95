#pragma once
// Desktop Entry files: where the Desktop folder is and how values are quoted.

#include <string>

namespace vdh {

// The user's Desktop folder: $XDG_DESKTOP_DIR, else XDG_DESKTOP_DIR of
// user-dirs.dirs, else ~/Desktop. "" when no home folder is known.
std::string desktopFolder();

// One Exec argument, quoted so that the desktop hands `arg` back unchanged
// after it has unescaped the value and unquoted the command line.
std::string quoteExecArg(const std::string& arg);
// A value of type string: backslash and control characters escaped.
std::string escapeEntryValue(const std::string& value);

}  // namespace vdh
