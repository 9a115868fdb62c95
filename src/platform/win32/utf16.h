#pragma once
// Text is UTF-8 inside the launcher; Windows wants UTF-16. These are the only
// two crossings, so every API call converts through them.

#include <string>
#include <string_view>

namespace vdh::win {

// Invalid UTF-8 becomes U+FFFD rather than failing: a path that cannot be
// represented is then simply not found by the API that receives it.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The system's text for a Windows error code, without the trailing line break.
std::string systemErrorText(unsigned long code);

}  // namespace vdh::win
