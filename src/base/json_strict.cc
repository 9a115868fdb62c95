#include "base/json_strict.h"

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

}  // namespace vdh
