#pragma once
// Text helpers shared by every layer: the one lower-casing and case-blind
// comparison of text and of protocol words, trimming and replacing.

#include <cstddef>
#include <string>
#include <string_view>

namespace vdh {

// Lower-casing of UTF-8 text (ASCII, Latin, Greek and Cyrillic letters), so that
// "NÃO" matches "não" and folder names compare as Windows compares them.
std::string lowerText(std::string_view s);
bool equalFold(std::string_view a, std::string_view b);
// Lower-casing of the ASCII letters alone, for protocol words (HTTP header
// names, URL schemes and hosts, hexadecimal digests): their other bytes pass
// as they were sent, as HTTP clients and servers compare them.
std::string lowerAscii(std::string_view s);
std::string trimSpace(std::string_view s);
std::string replaceAll(std::string s, std::string_view from, std::string_view to);
// 0 to 15 for a hexadecimal digit in either case, -1 for any other character.
int hexDigitValue(char c);
// `n` bytes as lower-case hexadecimal digits, two to a byte.
std::string lowerHex(const unsigned char* bytes, size_t n);

}  // namespace vdh
