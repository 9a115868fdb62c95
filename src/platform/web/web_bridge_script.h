#pragma once
// The script that gives a page served by the loopback web host its bound
// functions, and its insertion into the page ahead of the page's own scripts.

#include <string>
#include <vector>

namespace vdh {

// Paths of the bridge on the host.
inline constexpr const char* kBridgeCallPath = "/__vdh/call";
inline constexpr const char* kBridgeEventsPath = "/__vdh/events";
// The page-side function that settles a call's promise: (seq, ok, value).
inline constexpr const char* kSettleFunction = "__vdhSettle";

std::string bridgeScript(const std::vector<std::string>& functionNames);
// Places `script` right after the opening head tag (else the html tag, else the
// doctype, else at the very start), before any script of the page.
std::string injectScript(const std::string& html, const std::string& script);

}  // namespace vdh
