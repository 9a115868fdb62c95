#pragma once
// Conversions into the launcher's one text encoding, UTF-8: text saved by
// Windows editors (byte-order marks, UTF-16), ZIP names in code page 437, and
// repair of byte sequences that are not UTF-8 at all.

#include <optional>
#include <string>
#include <string_view>

namespace vdh {

// Appends the UTF-8 form of the code point `c`.
void appendUtf8(std::string& out, char32_t c);

// True when `bytes` start with the UTF-8 byte-order mark EF BB BF.
bool hasUtf8Bom(std::string_view bytes);

// UTF-16 text that starts with its byte-order mark (FF FE little-endian, FE FF
// big-endian), as UTF-8 without the mark; nullopt when there is no such mark.
// Unpaired surrogates and a dangling last byte become U+FFFD.
std::optional<std::string> utf16WithBomToUtf8(std::string_view bytes);

// Code page 437, what ZIP names are in when their UTF-8 flag is clear.
std::string cp437ToUtf8(std::string_view bytes);

// Length of the well-formed UTF-8 sequence at `at` of `s`, or 0 when it is
// ill-formed (an overlong form, a surrogate, past U+10FFFF, or cut short).
size_t utf8SequenceLength(std::string_view s, size_t at);

// True when `bytes` are well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool validUtf8(std::string_view bytes);
// `bytes` with every ill-formed sequence replaced by U+FFFD.
std::string repairedUtf8(std::string_view bytes);

}  // namespace vdh
