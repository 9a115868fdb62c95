/*
 * Holds the stateless rules the browser-served host applies to a request and to a proxied page. A
 * bridge request has its token and origin judged first, and only then is its body parsed into a
 * call. The header rewrites serve proxied pages and return their input unchanged when they do not
 * apply.
 */
#include "platform/web/web_host_rules.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "base/json_depth.h"

namespace vdh {

namespace {

// Compares in time independent of where the texts differ.
bool sameSecret(const std::string& a, const std::string& b) {
  // Only a length mismatch returns early; otherwise every byte pair is folded into diff, with no
  // exit at the first difference.
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

bool plainId(const std::string& s) {
  if (s.empty() || s.size() > 64) return false;
  for (char c : s) {
    // The cast keeps isalnum defined for bytes above 0x7F.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
  }
  return true;
}

}  // namespace

bool callerAllowed(const std::string& givenToken, const std::string& token,
                   const std::optional<std::string>& origin, const std::string& hostHeader) {
  const bool ownOrigin = !origin || *origin == "http://" + hostHeader;
  return ownOrigin && sameSecret(givenToken, token);
}

std::optional<BridgeCall> parseBridgeCall(const std::string& body) {
  using Json = nlohmann::json;
  if (!jsonNestingWithin(body)) return std::nullopt;
  // With exceptions off, malformed text gives a discarded value, which fails the object check
  // below.
  Json call = Json::parse(body, nullptr, false);
  if (!call.is_object()) return std::nullopt;
  auto seq = call.find("seq"), name = call.find("name"), args = call.find("args");
  if (seq == call.end() || name == call.end() || args == call.end()) return std::nullopt;
  if (!seq->is_string() || !name->is_string() || !args->is_array()) return std::nullopt;
  if (!plainId(seq->get<std::string>())) return std::nullopt;
  return BridgeCall{seq->get<std::string>(), name->get<std::string>(), args->dump()};
}

std::string policyWithEval(std::string policy) {
  const std::string scripts = "script-src 'self' 'unsafe-inline'";
  size_t at = policy.find(scripts);
  if (at != std::string::npos) policy.insert(at + scripts.size(), " 'unsafe-eval'");
  return policy;
}

std::string keepQuery(const std::string& location, const std::string& requestTarget) {
  size_t q = requestTarget.find('?');
  // "/a/" reached from "/a?t=1" becomes "/a/?t=1"; a location with its own query stays as it is.
  if (q == std::string::npos || location.find('?') != std::string::npos) return location;
  return location + requestTarget.substr(q);
}

}  // namespace vdh
