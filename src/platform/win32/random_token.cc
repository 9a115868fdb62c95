/*
 * Makes a random token as lower-case hex by trying a list of generators in order until one
 * delivers. The sources share one signature, so a caller can pass its own list; the overload
 * without arguments uses the two system generators, and hostSecret passes its result on.
 */
#include "platform/win32/random_token.h"

#include <windows.h>
// windows.h before these, which rely on its types.
#include <bcrypt.h>
#include <ntsecapi.h>

#include <algorithm>
#include <array>
#include <climits>

#include "base/text.h"
#include "platform/web/web_host_os.h"

namespace vdh::win {

namespace {

// 16 bytes become 32 hex digits.
constexpr size_t kTokenBytes = 16;

}  // namespace

bool systemPreferredRandom(unsigned char* out, size_t n) {
  // A larger count would be cut short by the cast to ULONG, leaving part of the buffer unfilled.
  if (n > ULONG_MAX) return false;
  return BCRYPT_SUCCESS(
      BCryptGenRandom(nullptr, out, static_cast<ULONG>(n), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

bool rtlRandom(unsigned char* out, size_t n) {
  if (n > ULONG_MAX) return false;
  return RtlGenRandom(out, static_cast<ULONG>(n)) != FALSE;
}

std::optional<std::string> randomToken(std::span<const RandomSource> sources) {
  for (RandomSource source : sources) {
    // Zeroed for each source, so that the check below can recognise one that reported success
    // without writing.
    std::array<unsigned char, kTokenBytes> bytes{};
    if (!source(bytes.data(), bytes.size())) continue;
    // All zero is what a source that wrote nothing leaves, never a secret.
    if (std::all_of(bytes.begin(), bytes.end(), [](unsigned char b) { return b == 0; })) continue;
    return lowerHex(bytes.data(), bytes.size());
  }
  return std::nullopt;
}

std::optional<std::string> randomToken() {
  static constexpr RandomSource kSources[] = {systemPreferredRandom, rtlRandom};
  return randomToken(kSources);
}

}  // namespace vdh::win

namespace vdh {

std::optional<std::string> hostSecret() {
  return win::randomToken();
}

}  // namespace vdh
