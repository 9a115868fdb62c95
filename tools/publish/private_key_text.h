#pragma once
// Recognises a PEM private key by a file's first bytes, so that a key left in
// the client folder is never served to every player.

#include <cstddef>
#include <string_view>

namespace vdh::publish {

// How much of a file's start is looked at: PEM files put the key's armour
// line first, after at most a few lines of attributes.
constexpr size_t kKeyHeadBytes = 4096;

// True when `head` holds a line "-----BEGIN ... PRIVATE KEY-----" (PKCS#8,
// encrypted, RSA, EC, DSA, OpenSSH).
bool holdsPrivateKey(std::string_view head);

}  // namespace vdh::publish
