#pragma once
// The origin (scheme, host and port) of an address, for a window that must
// show only its own page and accept script calls only from it.

#include <string>
#include <string_view>

namespace vdh {

// "scheme://host[:port]" in lower case, or "" when the address has no authority
// (about:blank, data: and the like).
std::string urlOrigin(std::string_view url);
// True when `url` lies under `origin`; an empty origin admits every address.
bool sameOrigin(std::string_view url, std::string_view origin);

// How much an address must show to count as an http(s) one.
enum class WebAddressRule {
  // "https://" or "http://" in exactly that case, nothing asked of the rest:
  // how the manifest's pages and package addresses and the page's links are read.
  ExactScheme,
  // The scheme in any letter case, a host, and no control character or space:
  // an address a request can be sent to.
  Requestable,
};

bool isWebAddress(std::string_view s, WebAddressRule rule);

// `s` with its %XX escapes decoded; a malformed escape stays as it is.
std::string percentDecoded(std::string_view s);

}  // namespace vdh

namespace vdh {

// `url` as a log may keep it: without user name and password, query or
// fragment, where secrets and tokens travel.
std::string addressForLog(std::string_view url);

}  // namespace vdh
