/*
 * Runs redirectDropsTls over pairs of addresses and expects true just where a redirect leaves
 * https for another scheme.
 */
#include <gtest/gtest.h>

#include "ports/http.h"

namespace vdh {
namespace {

TEST(RedirectDropsTls, OnlyALeapFromHttpsToAnotherSchemeIsRefused) {
  struct Case {
    const char* from;
    const char* to;
    bool drops;
  };
  // The upper-case rows, one on each side, pin that schemes compare without regard to case; a
  // changed host alone drops nothing.
  const Case cases[] = {
      {"https://q4.example/api/launcher", "http://q4.example/api/launcher", true},
      {"HTTPS://q4.example/a", "http://cdn.example/a", true},
      {"https://q4.example/a", "ftp://q4.example/a", true},
      {"https://q4.example/a", "https://cdn.example/a", false},
      {"https://q4.example/a", "HTTPS://cdn.example/a", false},
      {"http://q4.example/a", "https://q4.example/a", false},
      {"http://q4.example/a", "http://cdn.example/a", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(redirectDropsTls(c.from, c.to), c.drops) << c.from << " -> " << c.to;
  }
}

}  // namespace
}  // namespace vdh
