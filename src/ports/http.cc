/*
 * Header lookup and the length and redirect checks built on it or beside it.
 */
#include "ports/http.h"

#include <charconv>

#include "base/path_rules.h"
#include "base/text.h"

namespace vdh {

std::string headerValue(const Headers& headers, const std::string& name) {
  for (const auto& [k, v] : headers) {
    if (equalFold(k, name)) return v;
  }
  return "";
}

std::optional<int64_t> declaredLength(const Headers& headers) {
  const std::string v = trimSpace(headerValue(headers, "Content-Length"));
  int64_t n = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  // Rejects trailing text, overflow and negatives: "12x" stops before the end, so it yields none.
  if (v.empty() || ec != std::errc() || end != v.data() + v.size() || n < 0) return std::nullopt;
  return n;
}

bool redirectDropsTls(const std::string& from, const std::string& to) {
  // A relative `to` such as "/a" counts as leaving https, so callers must resolve it first.
  auto isHttps = [](const std::string& url) { return equalFold(url.substr(0, 8), "https://"); };
  return isHttps(from) && !isHttps(to);
}

}  // namespace vdh
