/*
 * Parses a manifest body just far enough to get its version and expiry, and judges from those two
 * numbers whether the version can pass for a signing time.
 */
#include "formats/release_stamp.h"

#include <sstream>

#include "base/json.h"
#include "base/json_strict.h"

namespace vdh {

namespace {

// Both members must be there: null counts as missing.
bool readRequired(const Json& doc, const char* key, int64_t& out) {
  for (const auto& [name, value] : doc.items()) {
    if (sameKey(name, key)) return !value.is_null() && readInt64(value, out);
  }
  return false;
}

}  // namespace

std::optional<ReleaseStamp> readReleaseStamp(const std::string& body) {
  Json doc;
  // Extraction from a stream stops after the first value; Json::parse on the whole string would
  // reject text that follows it.
  std::istringstream in(body);
  try {
    in >> doc;
  } catch (const Json::exception&) {
    return std::nullopt;
  }
  ReleaseStamp s;
  if (!doc.is_object() || !readRequired(doc, "version", s.version) ||
      !readRequired(doc, "expires", s.expires)) {
    return std::nullopt;
  }
  return s;
}

int64_t signedTime(const ReleaseStamp& s) {
  // The first two tests keep the subtraction from overflowing. Version 7 with expiry 1700000000
  // leaves a gap above 31622400, so the result is 0.
  const bool publishTime =
      s.version > 0 && s.version < s.expires && s.expires - s.version <= kLongestValiditySeconds;
  return publishTime ? s.version : 0;
}

}  // namespace vdh
