#pragma once
// The names in one folder that end with a given suffix. Other entries cost
// neither a path nor a conversion: a client's folders hold thousands of
// names, and the callers look for a few.

#include <set>
#include <string>
#include <string_view>

namespace vdh {

// UTF-8 names with `asciiSuffix` removed; empty when the folder cannot be listed.
std::set<std::string, std::less<>> namesEndingWith(const std::string& utf8Folder,
                                                   std::string_view asciiSuffix);

}  // namespace vdh
