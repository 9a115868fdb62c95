/*
 * Checks the platform's SHA-256 hasher against known digests, with input fed whole or in pieces
 * and with one hasher used again.
 */
#include "ports/sha256.h"

#include <gtest/gtest.h>

#include <string>

#include "ports/platform.h"

namespace vdh {
namespace {

struct Vector {
  std::string input;
  const char* digest;
};

// The reuse test takes row 0 as the empty input and row 1 as "abc", so new rows belong at the end.
const Vector kVectors[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(Sha256, KnownVectorsInOneUpdate) {
  for (const auto& v : kVectors) {
    const auto h = osPlatform().createSha256();
    h->update(v.input.data(), v.input.size());
    EXPECT_EQ(h->hexDigest(), v.digest) << v.input.size() << " bytes";
  }
}

TEST(Sha256, PiecesOfAnySizeGiveTheSameDigest) {
  for (const auto& v : kVectors) {
    // 63, 64 and 65 straddle SHA-256's 64-byte block, leaving partial blocks between updates.
    for (size_t piece : {1, 3, 63, 64, 65, 4096}) {
      const auto h = osPlatform().createSha256();
      for (size_t at = 0; at < v.input.size(); at += piece) {
        // The last piece is cut to what remains: 56 bytes by 3 end with 2 at offset 54. Empty
        // input gets no update at all.
        h->update(v.input.data() + at, std::min(piece, v.input.size() - at));
      }
      EXPECT_EQ(h->hexDigest(), v.digest) << v.input.size() << " bytes in pieces of " << piece;
    }
  }
}

TEST(Sha256, StartsAfreshAfterDigestAndAfterReset) {
  const auto h = osPlatform().createSha256();
  h->update("abc", 3);
  ASSERT_EQ(h->hexDigest(), kVectors[1].digest);
  h->update("abc", 3);
  EXPECT_EQ(h->hexDigest(), kVectors[1].digest) << "the digest must not carry the earlier input";

  h->update("garbage", 7);
  // No digest is taken before this, so reset alone must clear the seven bytes.
  h->reset();
  EXPECT_EQ(h->hexDigest(), kVectors[0].digest) << "reset must drop the pending input";
}

}  // namespace
}  // namespace vdh
