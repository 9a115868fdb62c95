// The bridge's secret of the browser-served host comes from the system's
// random generator, and a host that cannot get one does not start.
#include "platform/win32/random_token.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/web/webview_http.h"
#include "ports/platform.h"

namespace vdh::win {
namespace {

bool failing(unsigned char*, size_t) {
  return false;
}
// Claims success without writing: what an unchecked failure used to leave.
bool silent(unsigned char*, size_t) {
  return true;
}
// Writes 0, 1, 2 and so on, so that a dropped or swapped byte would show in the token.
bool counting(unsigned char* out, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(i);
  return true;
}

// An empty string passes too, which is why the length is checked beside it.
bool isLowerHex(const std::string& s) {
  return s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(RandomToken, EachSystemSourceGives128BitsThatNeverRepeat) {
  for (RandomSource source : {systemPreferredRandom, rtlRandom}) {
    // One source at a time, so that a source that fails cannot hide behind the other.
    const std::vector<RandomSource> only{source};
    auto a = randomToken(only);
    auto b = randomToken(only);
    ASSERT_TRUE(a && b);
    // 16 bytes of two hex digits each make 32 characters, or 128 bits.
    EXPECT_EQ(a->size(), 32u);
    EXPECT_TRUE(isLowerHex(*a)) << *a;
    EXPECT_NE(*a, *b);
  }
  ASSERT_TRUE(randomToken().has_value());
  EXPECT_NE(*randomToken(), *randomToken());
}

TEST(RandomToken, TakesTheFirstSourceThatWorksAndNoneMeansNoToken) {
  struct Case {
    const char* name;
    std::vector<RandomSource> sources;
    std::optional<std::string> token;
  };
  const std::string counted = "000102030405060708090a0b0c0d0e0f";
  // With {silent, counting} the first source reports success but leaves the buffer alone, so the
  // token must come from the second. With {failing, silent} nothing is left, and the answer is no
  // token rather than a constant one.
  const Case cases[] = {
      {"the first works", {counting, failing}, counted},
      {"the first fails", {failing, counting}, counted},
      {"the first writes nothing", {silent, counting}, counted},
      {"every one fails", {failing, silent}, std::nullopt},
      {"no source", {}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(randomToken(c.sources), c.token) << c.name;
}

TEST(RandomToken, TheHostDoesNotStartWithoutOne) {
  HttpHostSettings settings;
  // The same call has to succeed with the default settings first, so that the null below can be
  // put down to the missing token.
  EXPECT_NE(createHttpWebView({}, osPlatform().createHttpServer(), settings), nullptr);
  settings.token = []() -> std::optional<std::string> { return std::nullopt; };
  EXPECT_EQ(createHttpWebView({}, osPlatform().createHttpServer(), settings), nullptr);
}

}  // namespace
}  // namespace vdh::win
