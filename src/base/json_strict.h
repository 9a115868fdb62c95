#pragma once
// Reading JSON members the way the server's and our own files expect: a
// member named in any letter case fills its field, null leaves the field as
// it was, and a value of another type is refused instead of being converted
// (nlohmann would happily turn true or 1.5 into an integer).

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "base/json.h"

namespace vdh {

// ASCII letter case is enough here: every field name is plain ASCII.
bool sameKey(std::string_view member, std::string_view field);

// Each returns false when `v` holds a value of another type. Works on both
// the ordered and the plain nlohmann document.
template <class J>
bool readInt64(const J& v, int64_t& out) {
  if (v.is_null()) return true;
  if (v.is_number_unsigned()) {
    auto u = v.template get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    out = static_cast<int64_t>(u);
    return true;
  }
  if (!v.is_number_integer()) return false;
  out = v.template get<int64_t>();
  return true;
}

template <class J>
bool readString(const J& v, std::string& out) {
  if (v.is_null()) return true;
  if (!v.is_string()) return false;
  out = v.template get<std::string>();
  return true;
}

}  // namespace vdh
