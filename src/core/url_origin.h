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

}  // namespace vdh
