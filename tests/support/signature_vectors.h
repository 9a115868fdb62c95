/*
 * Holds two sets of test data, A and B, each a key, a signature and the manifest text that belongs
 * to them. The parts of a set depend on each other: a signature covers exact bytes, so changing
 * even a space in a manifest means signing it again. Being inline constexpr, the constants can be
 * included by several test sources without clashing definitions.
 */
#pragma once
// Made by tests/support/make_signature_vectors.sh with the publisher (OpenSSL).

namespace vdh::test {

inline constexpr const char* kKeyA =
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE4k1UbswNpS34E3XwfOqDTMzZamXdqUf75ahxPsob/"
    "unv877qm2wX6ZEEhMAIR+ws6CN7jGxjXrGWk2D99TW2Qg==";
inline constexpr const char* kSignatureA =
    "nfTwSJ0o/CvWSZr0SL1fjaQqdi0SZM9x7O09apXvZ+VbXH6AeB4xru1SxayQWP+UAv3PbvKyr/S1NbDv3kq0hw==";
// In a raw string both backslashes of system\\q4.exe reach the JSON text, where they stand for
// one. The separate "\n" literal is joined on at compile time, so the manifest ends in a newline.
inline constexpr const char* kManifestA = R"vdh({
  "version": 1700000001,
  "expires": 4950966457,
  "files": [
    {
      "path": "system\\q4.exe",
      "size": 4,
      "sha256": "d495611ee5f7f00c5c7528a8bb6be80c7c7bb6f4a248e75c9149270e22e5e572"
    },
    {
      "path": "system\\vdh_client.ini",
      "size": 10,
      "sha256": "cc61e9d0679a906f0c007dee37e9ef0acc4fb1b3fed3d49568aadff4851b3c1a"
    }
  ],
  "news": [],
  "client": {
    "path": "Q4Vordhelm.zip",
    "size": 296,
    "sha256": "69157033192d7af1486206677c454e75db1750f3884b66c6fb67cca91b925c22",
    "unpacked": 14
  }
})vdh"
                                          "\n";

inline constexpr const char* kKeyB =
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE+"
    "vk76taeZqI8CxXcmrbbNFKsl1iUNHFFCAV6rXEc7XWHeV6QCKnn5WC7602OzZ4hbSSxHJKePR2MKa1QLR2TfQ==";
inline constexpr const char* kSignatureB =
    "Z1mXdU41MMdj1FevF0NBB3UWnR1iP9XSWMcGM3sfN/eTAK1JUA0Y2//5hdCv5g+t8pnx2R7Oe6Day7m6ahje0g==";
// Differs from kManifestA only in its version, 1700000002 against 1700000001; the files and client
// entries are the same.
inline constexpr const char* kManifestB = R"vdh({
  "version": 1700000002,
  "expires": 4950966457,
  "files": [
    {
      "path": "system\\q4.exe",
      "size": 4,
      "sha256": "d495611ee5f7f00c5c7528a8bb6be80c7c7bb6f4a248e75c9149270e22e5e572"
    },
    {
      "path": "system\\vdh_client.ini",
      "size": 10,
      "sha256": "cc61e9d0679a906f0c007dee37e9ef0acc4fb1b3fed3d49568aadff4851b3c1a"
    }
  ],
  "news": [],
  "client": {
    "path": "Q4Vordhelm.zip",
    "size": 296,
    "sha256": "69157033192d7af1486206677c454e75db1750f3884b66c6fb67cca91b925c22",
    "unpacked": 14
  }
})vdh"
                                          "\n";

}  // namespace vdh::test
