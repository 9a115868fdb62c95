#include "ports/http.h"

#include "base/path_rules.h"
#include "base/text.h"

namespace vdh {

std::string headerValue(const Headers& headers, const std::string& name) {
  for (const auto& [k, v] : headers) {
    if (equalFold(k, name)) return v;
  }
  return "";
}

}  // namespace vdh
