#pragma once
// Pure path rules: client-relative paths from the server, the configuration
// or an archive, URL path text, and the Windows path rules the installer needs.
// Nothing here touches the disk.

#include <optional>
#include <string>
#include <string_view>

namespace vdh {

// A safe client-relative path with backslash separators, or nullopt when rejected.
// Refused on every platform, because the same manifest serves Windows players:
// rooted or drive paths, ':' anywhere (drives, alternate data streams), the
// other characters Windows names cannot hold (control characters, NUL among
// them, and < > " | ? *), paths that climb out, and elements Windows cannot
// hold as plain files (device names such as CON, COM1 or COM¹, with or
// without an extension, and names that end in a dot or a space).
std::optional<std::string> safeRel(std::string_view path);

// The last element of a server path as a file name that passes safeRel on its
// own, or nullopt when there is none.
std::optional<std::string> safeFileName(std::string_view path);

// A manifest path as URL path text (every segment percent-encoded).
std::string escapePath(std::string_view path);

// Lexical clean of a Windows path: "/" becomes "\", separators collapse,
// "." and ".." resolve, no trailing separator except at a drive root.
std::string cleanWindowsPath(std::string_view path);
// Lexical clean of a POSIX path ("/" separators).
std::string cleanPosixPath(std::string_view path);
// The volume name of a Windows path: "C:", "\\server\share", or "".
std::string windowsVolume(std::string_view path);
bool isAbsoluteWindowsPath(std::string_view path);

}  // namespace vdh
