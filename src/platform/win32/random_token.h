#pragma once
// The secret a browser must show to reach the bridge of the browser-served
// host: 128 bits from the system's random generator, as hex, or nothing when
// the system gives none, so that no host ever runs with a guessable secret.

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace vdh::win {

// Fills `n` bytes; false when the source failed.
using RandomSource = bool (*)(unsigned char* out, size_t n);

// BCryptGenRandom with the system's preferred generator.
bool systemPreferredRandom(unsigned char* out, size_t n);
// RtlGenRandom, the older call the C library's rand_s is built on.
bool rtlRandom(unsigned char* out, size_t n);

// From the first of `sources` that works; nullopt when none does.
std::optional<std::string> randomToken(std::span<const RandomSource> sources);
// From BCryptGenRandom, or RtlGenRandom should it fail.
std::optional<std::string> randomToken();

}  // namespace vdh::win
