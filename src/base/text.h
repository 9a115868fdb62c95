#pragma once
// Text helpers shared by every layer: the one lower-casing and case-blind
// comparison, trimming and replacing.

#include <string>
#include <string_view>

namespace vdh {

// Lower-casing of UTF-8 text (ASCII, Latin, Greek and Cyrillic letters), so that
// "NÃO" matches "não" and folder names compare as Windows compares them.
std::string lowerText(std::string_view s);
bool equalFold(std::string_view a, std::string_view b);
std::string trimSpace(std::string_view s);
std::string replaceAll(std::string s, std::string_view from, std::string_view to);
// 0 to 15 for a hexadecimal digit in either case, -1 for any other character.
int hexDigitValue(char c);

}  // namespace vdh
