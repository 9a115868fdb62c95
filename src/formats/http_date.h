#pragma once
// The dates HTTP answers carry ("Date"), in the form every current server
// sends (IMF-fixdate, "Sun, 06 Nov 1994 08:49:37 GMT"), and a day as a
// player reads it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vdh {

// Seconds since 1970-01-01 UTC, or nothing for any other text.
std::optional<int64_t> parseHttpDate(std::string_view text);

// The UTC day of `seconds` as "dd/mm/aaaa".
std::string dayText(int64_t seconds);

}  // namespace vdh
