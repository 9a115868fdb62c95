#pragma once
// Made by tests/core/make_signature_vectors.sh with the publisher (OpenSSL).

namespace vdh::test {

inline constexpr const char* kKeyA =
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEJDxm4/0xkwaCsP1XFvQS8qLn1OYq/rh/HrPgpjOgjv75XPyBo9x/"
    "DOlPxBTah7hsUro0wH020GnZ4yvDJSDb7g==";
inline constexpr const char* kSignatureA =
    "SSyEm8S8cBYozwjn4uOTlO2M6iU5oLQPyhCZnya71/XyCBBgCaINoxWAKTVofsolFvL7is3YS0A1tXVfJMOtTw==";
inline constexpr const char* kManifestA = R"vdh({
  "version": 1700000000,
  "expires": 4950965816,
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
    "sha256": "109ef2d0bbd8dc418ccc00a1c96ee76083a436ed105e1dbbca5910750d667ae8",
    "unpacked": 14
  }
})vdh"
                                          "\n";

inline constexpr const char* kKeyB =
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAElD7PA4u0/6ru2ugU9uaX/aiKLIOx8m7vkqZ6t2y7rvbHDw/4SPblHKX/"
    "bnQncsrzNtWjykD5BAgqJFfVwgh2sA==";
inline constexpr const char* kSignatureB =
    "Rq8UCfp394zc2Ih/HorseAW/txrAEyjKuRe5pv9hBBEcXR13Fc/zeULfUk0ibUZZaWN1TXU5CtJ4ELvS92Rhqw==";
inline constexpr const char* kManifestB = R"vdh({
  "version": 1700000000,
  "expires": 4950965816,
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
    "sha256": "109ef2d0bbd8dc418ccc00a1c96ee76083a436ed105e1dbbca5910750d667ae8",
    "unpacked": 14
  }
})vdh"
                                          "\n";

}  // namespace vdh::test
