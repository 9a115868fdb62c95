/*
 * Cuts an address down to its lower-case scheme and authority, and compares two addresses by that
 * form alone, leaving path and query out.
 */
#include "core/url_origin.h"

#include "core/paths.h"

namespace vdh {

std::string urlOrigin(std::string_view url) {
  const auto sep = url.find("://");
  if (sep == std::string_view::npos || sep == 0) return "";
  const auto scheme = url.substr(0, sep);
  if (scheme.find_first_of("/?#") != std::string_view::npos) return "";
  auto authority = url.substr(sep + 3);
  authority = authority.substr(0, authority.find_first_of("/?#\\"));
  const auto at = authority.rfind('@');
  if (at != std::string_view::npos) authority = authority.substr(at + 1);
  if (authority.empty()) return "";
  return lowerText(scheme) + "://" + lowerText(authority);
}

bool sameOrigin(std::string_view url, std::string_view origin) {
  if (origin.empty()) return true;
  const auto o = urlOrigin(url);
  return !o.empty() && o == urlOrigin(origin);
}

}  // namespace vdh
