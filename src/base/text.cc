/*
 * Provides case folding, trimming, replacing and hex helpers that do not depend on the C locale.
 * Lowering decodes UTF-8 one character at a time, maps it with lowerRune and encodes it again only
 * if it changed; equalFold builds on this for text beyond ASCII.
 */
#include "base/text.h"

#include <algorithm>

#include "base/text_encoding.h"

namespace vdh {

namespace {

char lowerAsciiChar(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Covers ASCII and parts of the Latin, Greek and Cyrillic ranges; other characters come back
// unchanged.
char32_t lowerRune(char32_t c) {
  if (c < 0x80) return static_cast<char32_t>(lowerAsciiChar(static_cast<char>(c)));
  // 0xD7 is the multiplication sign, which has no lower case.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  // Here capitals are even and their small letters follow, so setting the low bit lowers 0x100 to
  // 0x101 and keeps 0x101. In the ranges that test for odd values the capitals are odd: 0x139
  // becomes 0x13A.
  if (c >= 0x100 && c <= 0x137) return c | 1;
  if (c >= 0x139 && c <= 0x148) return (c & 1) ? c + 1 : c;
  if (c >= 0x14A && c <= 0x177) return c | 1;
  if (c == 0x178) return 0xFF;
  if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c + 1 : c;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

}  // namespace

std::string lowerText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length; 0 marks a continuation byte or an impossible lead.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool valid = len != 0 && i + len <= s.size();
    for (size_t k = 1; valid && k < len; ++k) {
      valid = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    }
    if (!valid) {  // keep stray bytes as they are
      out += s[i++];
      continue;
    }
    // Keeps the payload bits of the lead byte, then each further byte adds six: C3 89 gives 3 << 6
    // | 9 = 0xC9, lowered to 0xE9.
    char32_t r = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < len; ++k) r = (r << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    char32_t lowered = lowerRune(r);
    if (lowered == r) {
      out.append(s.substr(i, len));
    } else {
      appendUtf8(out, lowered);
    }
    i += len;
  }
  return out;
}

bool equalFold(std::string_view a, std::string_view b) {
  // Digests and most names are plain ASCII, compared in place: two lowered
  // copies per comparison showed up in the check of a large client.
  auto ascii = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return (c & 0x80) == 0; });
  };
  if (ascii(a) && ascii(b)) {
    // With both ends given, std::equal also returns false for different lengths.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return lowerAsciiChar(x) == lowerAsciiChar(y); });
  }
  return lowerText(a) == lowerText(b);
}

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lowerAsciiChar(c);
  return out;
}

std::string trimSpace(std::string_view s) {
  auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  };
  size_t b = 0, e = s.size();
  while (b < e && space(s[b])) ++b;
  while (e > b && space(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
  // An empty pattern is found at every position, so the loop would not end.
  if (from.empty()) return s;
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    // Skips the inserted text, so replacing "a" with "aa" does not match its own output.
    pos += to.size();
  }
  return s;
}

std::string lowerHex(const unsigned char* bytes, size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    // High half first: 0xAF is written as "af".
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

// Returns -1 for a character that is no hex digit, so callers must check before using the value.
int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace vdh
