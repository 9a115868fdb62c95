#pragma once
// Reading JSON members the way the server's and our own files expect: a
// member named in any letter case fills its field, null leaves the field as
// it was, and a value of another type is refused instead of being converted
// (nlohmann would happily turn true or 1.5 into an integer).

#include <cstdint>
#include <string>
#include <string_view>

#include "core/events.h"

namespace vdh {

// ASCII letter case is enough here: every field name is plain ASCII.
bool sameKey(std::string_view member, std::string_view field);

// Each returns false when `v` holds a value of another type.
bool readInt64(const Json& v, int64_t& out);
bool readString(const Json& v, std::string& out);

}  // namespace vdh
