#pragma once
// Pure path rules: client-relative paths from the server, the configuration
// or an archive, URL path text, and the Windows path rules the installer needs.
// Nothing here touches the disk.

#include <optional>
#include <string>
#include <string_view>

namespace vdh {

// A safe client-relative path with backslash separators, or nullopt when rejected.
std::optional<std::string> safeRel(std::string_view path);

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
