// The signature check against vectors that the publisher made with OpenSSL:
// run on Linux (OpenSSL) and, cross-built, under wine (CNG).

#include "formats/release_signature.h"
#include "launcher/update/signature_check.h"

#include <gtest/gtest.h>

#include "base/base64.h"
#include "ports/platform.h"
#include "support/signature_vectors.h"

namespace vdh {
namespace {

using test::kKeyA;
using test::kKeyB;
using test::kManifestA;
using test::kManifestB;
using test::kSignatureA;
using test::kSignatureB;

// Changes one bit and keeps the length, so only the content differs from what was signed. The
// position must lie inside the string.
std::string flipped(std::string s, size_t at) {
  s[at] = static_cast<char>(s[at] ^ 0x20);
  return s;
}

// Works on the decoded bytes and encodes them again, so the text stays well formed and the case
// reaches the actual verification. The input must be valid Base64, as the result is used without a
// check. It serves for key lines too.
std::string flippedSignature(const char* text, size_t byte) {
  std::string raw = *decodeBase64(text);
  raw[byte] = static_cast<char>(raw[byte] ^ 0x01);
  return encodeBase64(raw);
}

TEST(ReleaseSignature, AcceptsOnlyWhatOneOfTheKeysSigned) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    std::string message;
    std::string signature;
    SignatureCheck expected;
  };
  const std::string manifestA = kManifestA;
  // Malformed is for signature text that does not decode to 64 bytes; anything well formed that no
  // key confirms is NotByTheseKeys, even with an empty key list or an unusable key. The first 32
  // bytes are r and the rest s, so byte 5 falls in r and byte 60 in s. A final line feed is
  // tolerated on the signature, but on the manifest it is one more signed byte and breaks the
  // match.
  const Case cases[] = {
      {"signed by the key", {kKeyA}, manifestA, kSignatureA, SignatureCheck::Valid},
      {"with a final line feed",
       {kKeyA},
       manifestA,
       std::string(kSignatureA) + "\n",
       SignatureCheck::Valid},
      {"by the second of two keys", {kKeyA, kKeyB}, kManifestB, kSignatureB, SignatureCheck::Valid},
      {"by the first of two keys", {kKeyB, kKeyA}, manifestA, kSignatureA, SignatureCheck::Valid},
      {"by another key", {kKeyB}, manifestA, kSignatureA, SignatureCheck::NotByTheseKeys},
      {"no key at all", {}, manifestA, kSignatureA, SignatureCheck::NotByTheseKeys},
      {"another manifest", {kKeyA, kKeyB}, kManifestB, kSignatureA, SignatureCheck::NotByTheseKeys},
      {"a byte of the manifest changed",
       {kKeyA},
       flipped(manifestA, 20),
       kSignatureA,
       SignatureCheck::NotByTheseKeys},
      {"a line feed more", {kKeyA}, manifestA + "\n", kSignatureA, SignatureCheck::NotByTheseKeys},
      {"a byte of r changed",
       {kKeyA},
       manifestA,
       flippedSignature(kSignatureA, 5),
       SignatureCheck::NotByTheseKeys},
      {"a byte of s changed",
       {kKeyA},
       manifestA,
       flippedSignature(kSignatureA, 60),
       SignatureCheck::NotByTheseKeys},
      {"r and s zero",
       {kKeyA},
       manifestA,
       encodeBase64(std::string(64, '\0')),
       SignatureCheck::NotByTheseKeys},
      {"a key line that is no key",
       {"bm8ga2V5"},
       manifestA,
       kSignatureA,
       SignatureCheck::NotByTheseKeys},
      {"a key whose point is off the curve",
       {flippedSignature(kKeyA, 90)},
       manifestA,
       kSignatureA,
       SignatureCheck::NotByTheseKeys},
      {"empty signature", {kKeyA}, manifestA, "", SignatureCheck::Malformed},
      {"signature too short",
       {kKeyA},
       manifestA,
       encodeBase64(std::string(63, 'x')),
       SignatureCheck::Malformed},
      {"signature too long",
       {kKeyA},
       manifestA,
       std::string(kSignatureA) + "AAAA",
       SignatureCheck::Malformed},
      {"huge signature", {kKeyA}, manifestA, std::string(100000, 'A'), SignatureCheck::Malformed},
      {"not base64",
       {kKeyA},
       manifestA,
       std::string(kSignatureA).replace(3, 1, "*"),
       SignatureCheck::Malformed},
  };
  for (const auto& c : cases) {
    // The verifier is passed in from the real platform, so these cases run the system's own
    // cryptography rather than a stub.
    EXPECT_EQ(checkSignature(osPlatform().verifyP256, c.keys, c.message, c.signature), c.expected)
        << c.name;
  }
}

TEST(ReleaseSignature, KeyLinesAreP256PublicKeysOnly) {
  // An uncompressed P-256 point has 65 bytes: a leading 4, then 32 each for x and y. A refused
  // line turns into an empty string here and fails with size 0.
  EXPECT_EQ(publicPointFromLine(kKeyA).value_or("").size(), 65u);
  // White space around the key is ignored, so a line may come with its CRLF still attached.
  EXPECT_EQ(publicPointFromLine(std::string(" ") + kKeyB + "\r\n").value_or("").size(), 65u);
  // A P-384 key (openssl ecparam -name secp384r1), and a P-256 key with a compressed point.
  EXPECT_FALSE(publicPointFromLine("MHYwEAYHKoZIzj0CAQYFK4EEACIDYgAEAAAA"));
  EXPECT_FALSE(
      publicPointFromLine("MDkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDIgACAAAAAAAAAAAAAAAAAAAAAAAA"
                          "AAAAAAAAAAAAAAAAAAAAAAAA"));
  EXPECT_FALSE(publicPointFromLine(""));
}

TEST(Base64, DecodesOnlyStrictText) {
  struct Case {
    const char* text;
    const char* bytes;  // nullptr: refused
  };
  // Padding is required and must end the text, so "Zg" and "Zg==Zg==" both fail. A line feed is
  // refused as well; the one allowed after a signature is not this function's doing.
  const Case cases[] = {
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYg==", "foob"},
      {"Zg", nullptr},
      {"Zg=", nullptr},
      {"Z===", nullptr},
      {"Zg==Zg==", nullptr},
      {"Zm9v\n", nullptr},
      {"Zm-v", nullptr},
      {"=Zm9", nullptr},
  };
  for (const auto& c : cases) {
    auto got = decodeBase64(c.text);
    if (c.bytes == nullptr) {
      EXPECT_FALSE(got.has_value()) << c.text;
    } else {
      EXPECT_EQ(got.value_or("<refused>"), c.bytes) << c.text;
      // Encoding has to give back the same text, padding included: the two bytes "fo" return to
      // "Zm8=".
      EXPECT_EQ(encodeBase64(c.bytes), c.text);
    }
  }
}

}  // namespace
}  // namespace vdh
