#pragma once
// What the browser-served host accepts from a browser, whichever HTTP server
// carries it: the token and origin of a caller, the shape of a call, and the
// headers a proxied page keeps.

#include <optional>
#include <string>

namespace vdh {

// The token proves the caller got the printed address; the Origin header,
// which browsers attach to every cross-origin request, shows that the call
// does not come from some other page the player has open, even one that learnt
// the token. `origin` is nullopt when the request carries no Origin header.
bool callerAllowed(const std::string& givenToken, const std::string& token,
                   const std::optional<std::string>& origin, const std::string& hostHeader);

// One call of a bound function as the page posts it: {"seq","name","args"}.
struct BridgeCall {
  std::string seq;
  std::string name;
  std::string args;  // the JSON array, as text
};
// nullopt for a body of any other shape, too deeply nested, or whose seq is
// not a plain id (the seq travels back into script).
std::optional<BridgeCall> parseBridgeCall(const std::string& body);

// The launcher's page policy as its file server sent it, plus eval: this
// host's bridge runs each event line it streams to the page as script.
std::string policyWithEval(std::string policy);

// A redirect keeps the query (the token) of the address it came from.
std::string keepQuery(const std::string& location, const std::string& requestTarget);

}  // namespace vdh
