/*
 * Compares whole names through equalFold, so "Size" matches "size".
 */
#include "base/json_strict.h"

#include "base/text.h"

namespace vdh {

bool sameKey(std::string_view member, std::string_view field) {
  return equalFold(member, field);
}

}  // namespace vdh
