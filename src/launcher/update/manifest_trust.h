#pragma once
// Whether a fetched manifest may be acted on. A build with release keys acts
// only on a manifest that one of its keys signed, that is not older than the
// newest one it accepted and that has not expired, by the clock or by a
// signed time seen later than the clock; a build without keys trusts the
// server as it always did.

#include <string>
#include <vector>

#include "launcher/session/server_get.h"
#include "launcher/update/update_context.h"

namespace vdh {

enum class Verdict {
  Accepted,      // act on it (also every manifest of a build without keys)
  Unreachable,   // the signature could not be fetched at all
  Incomplete,    // the manifest's body broke off
  NotAuthentic,  // missing, malformed or foreign signature, or no version and expiry
  Stale,         // expired, or older than the newest accepted
};

struct Trust {
  Verdict verdict = Verdict::Accepted;
  // The player's message for NotAuthentic and Stale; for a manifest expired
  // only by a clock ahead of the server's, it names the clock.
  std::string message;
};

// Whether this build has release keys, `trustedKeys`.
bool signedReleases(const std::vector<std::string>& trustedKeys);

// GET "/api/launcher" within the manifest's time and size limits; `l.http` is set.
Result<HttpBody> fetchManifestBody(const UpdateContext& l);

// Fetches "/api/launcher.sig" and judges `manifest`, the body of
// "/api/launcher". An accepted release is recorded (update/accepted_version.h).
Trust authenticateManifest(const UpdateContext& l, const HttpBody& manifest);

}  // namespace vdh
