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

bool redirectDropsTls(const std::string& from, const std::string& to) {
  auto isHttps = [](const std::string& url) { return equalFold(url.substr(0, 8), "https://"); };
  return isHttps(from) && !isHttps(to);
}

}  // namespace vdh
