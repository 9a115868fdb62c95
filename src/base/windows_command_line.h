#pragma once
// How a Windows program receives its arguments and environment: one command
// line that the C runtime splits again, and one block of NAME=value entries.
// Pure text rules, so both builds test them.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vdh {

// Quotes one argument so that CommandLineToArgvW and the C runtime give it back unchanged.
std::string quoteWindowsArg(std::string_view arg);
// The program followed by its quoted arguments, separated by single spaces.
std::string windowsCommandLine(std::string_view program, const std::vector<std::string>& args);

// The inherited "NAME=value" entries followed by `extra`; an extra entry replaces
// every inherited one of the same name (names compare without case, as Windows
// does). Entries for drive folders ("=C:=C:\x") are kept as they are.
std::vector<std::string> mergeEnvironment(
    const std::vector<std::string>& inherited,
    const std::vector<std::pair<std::string, std::string>>& extra);

}  // namespace vdh
