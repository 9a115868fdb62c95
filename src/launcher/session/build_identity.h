#pragma once
// What this build is and where it runs, as the log's first line and the
// diagnostic report name it: version, system, server, release keys.

#include <string>
#include <vector>

#include "ports/sha256.h"

namespace vdh {

class Launcher;

// The version this build was made as (CMake's VDH_VERSION).
std::string launcherVersion();

// "versão assinada (chave SHA-256 1a2b3c4d5e6f7081)", one fingerprint per
// release key, or "versão sem assinatura" for a build without keys. A
// fingerprint is the start of the SHA-256 of the key's bytes: enough to tell
// keys apart and nothing of use to anyone else.
std::string signingDescription(const std::vector<std::string>& keys, const Sha256Factory& sha);

// The log's line for a start: version, system, server origin, signing.
std::string startLine(const Launcher& l);

}  // namespace vdh
