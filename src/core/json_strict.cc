/*
 * Compares names and reads values without conversion; the readers write `out` only when they
 * accept a non-null value, so a caller's default survives null and refusal.
 */
#include "core/json_strict.h"

#include <limits>

namespace vdh {

namespace {

char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool sameKey(std::string_view member, std::string_view field) {
  if (member.size() != field.size()) return false;
  for (size_t i = 0; i < member.size(); ++i) {
    if (lowerAscii(member[i]) != lowerAscii(field[i])) return false;
  }
  return true;
}

bool readInt64(const Json& v, int64_t& out) {
  if (v.is_null()) return true;
  // nlohmann counts unsigned values as integers too, so they are excluded here and range-checked
  // below: 9223372036854775808 is refused instead of turning negative.
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    out = v.get<int64_t>();
    return true;
  }
  if (v.is_number_unsigned()) {
    auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    out = static_cast<int64_t>(u);
    return true;
  }
  return false;
}

bool readString(const Json& v, std::string& out) {
  if (v.is_null()) return true;
  if (!v.is_string()) return false;
  out = v.get<std::string>();
  return true;
}

}  // namespace vdh
