#pragma once
// A community's release key: ECDSA P-256 made and used through OpenSSL. The
// private key signs the manifest; its public half, as one line of text, is
// what launchers are built with.

#include <string>
#include <string_view>

#include "base/error.h"

namespace vdh::publish {

// Writes DIR/release.key (PEM, mode 0600) and DIR/release.pub (one line);
// refuses to replace an existing key. `publicLine` receives the public key.
Error makeKeyPair(const std::string& dir, std::string& publicLine);

struct Signed {
  std::string signature;   // the text of api/launcher.sig
  std::string publicLine;  // the key that signed it, in the release.pub form
};

// Signs exactly `message` with the private key in `keyFile`.
Result<Signed> signWithKeyFile(const std::string& keyFile, std::string_view message);

}  // namespace vdh::publish
