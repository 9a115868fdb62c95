/*
 * Takes addresses apart as plain text to compare origins, recognise http(s) addresses, decode
 * escapes and shorten addresses for logs. Each function looks only for the delimiters it needs,
 * without a full parse.
 */
#include "base/url.h"

#include <algorithm>

#include "base/path_rules.h"
#include "base/text.h"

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
  // The emptiness test keeps two addresses without an origin from counting as equal.
  return !o.empty() && o == urlOrigin(origin);
}

namespace {

bool hasBadChar(std::string_view s) {
  for (unsigned char c : s) {
    if (c <= 0x20 || c == 0x7F) return true;
  }
  return false;
}

bool requestable(std::string_view s) {
  std::string lower = lowerText(s);
  size_t rest = 0;
  if (lower.rfind("https://", 0) == 0) {
    rest = 8;
  } else if (lower.rfind("http://", 0) == 0) {
    rest = 7;
  } else {
    return false;
  }
  size_t hostEnd = s.find_first_of("/?#", rest);
  if (hostEnd == std::string_view::npos) hostEnd = s.size();
  return hostEnd > rest && !hasBadChar(s);
}

}  // namespace

bool isWebAddress(std::string_view s, WebAddressRule rule) {
  if (rule == WebAddressRule::Requestable) return requestable(s);
  return s.starts_with("https://") || s.starts_with("http://");
}

std::string percentDecoded(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Both digits must be present: "%41" becomes "A", while "%4" at the end stays as it is.
    const int high = s[i] == '%' && i + 2 < s.size() ? hexDigitValue(s[i + 1]) : -1;
    const int low = high >= 0 ? hexDigitValue(s[i + 2]) : -1;
    if (low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace vdh

namespace vdh {

std::string addressForLog(std::string_view url) {
  // Query and fragment go first, so that a "://" or "@" inside them cannot be mistaken for the
  // address's own.
  url = url.substr(0, url.find_first_of("?#"));
  const auto sep = url.find("://");
  if (sep == std::string_view::npos) return std::string(url);
  const auto authorityStart = sep + 3;
  const auto authorityEnd = std::min(url.find('/', authorityStart), url.size());
  const auto at = url.substr(0, authorityEnd).rfind('@');
  if (at == std::string_view::npos || at < authorityStart) return std::string(url);
  return std::string(url.substr(0, authorityStart)) + std::string(url.substr(at + 1));
}

}  // namespace vdh
