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

// True when `s` begins with "https://" or "http://", in exactly that case.
bool isWebAddress(std::string_view s);

// True when `url` can be requested at all: an http(s) scheme in any letter
// case, a host, and no control character or space.
bool urlUtilizavel(std::string_view url);

// `s` with its %XX escapes decoded; a malformed escape stays as it is.
std::string percentDecoded(std::string_view s);

}  // namespace vdh
