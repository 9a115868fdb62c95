// Names that Windows cannot hold as plain files, and the package file name
// that must stay one element inside the install folder: refused on every
// platform, since the same manifest serves Windows players.

#include <gtest/gtest.h>

#include "base/path_rules.h"

namespace vdh {
namespace {

struct Case {
  const char* in;
  const char* out;  // nullptr: rejected
};

TEST(SafeRel, RefusesDeviceNamesAndNamesEndingInADotOrSpace) {
  const Case cases[] = {
      {"CON", nullptr},
      {"con", nullptr},
      {"System/PRN", nullptr},
      {"AUX/a.u", nullptr},
      {"nul.txt", nullptr},
      {"NUL.tar.gz", nullptr},
      {"COM1", nullptr},
      {"com9.log", nullptr},
      {"LPT1", nullptr},
      {"Maps/lpt9.unr", nullptr},
      {"CON .txt", nullptr},
      {"CONIN$", nullptr},
      {"a.", nullptr},
      {"Maps./a.unr", nullptr},
      {"a ", nullptr},
      {"Maps /a.unr", nullptr},
      // Names that only look alike stay usable.
      {"CONSOLE.u", "CONSOLE.u"},
      {"COM0", "COM0"},
      {"COM10", "COM10"},
      {"LPT", "LPT"},
      {"icon.bmp", "icon.bmp"},
      {"Sys/auxiliar.dat", "Sys\\auxiliar.dat"},
      {".hidden", ".hidden"},
      {"a b.u", "a b.u"},
  };
  for (const auto& c : cases) {
    auto got = safeRel(c.in);
    if (c.out == nullptr) {
      EXPECT_FALSE(got.has_value()) << c.in << " gave " << got.value_or("");
    } else {
      EXPECT_EQ(got.value_or("<rejected>"), c.out) << c.in;
    }
  }
}

TEST(SafeFileName, TakesTheLastElementUnderTheSameRules) {
  const Case cases[] = {
      {"cliente/pacote.zip", "pacote.zip"},
      {"cliente\\pacote.zip", "pacote.zip"},
      {"pacote.zip", "pacote.zip"},
      {"cliente/pacote.zip/", "pacote.zip"},
      {"C:evil.zip", nullptr},
      {"cliente/C:evil.zip", nullptr},
      {"pkg.zip:ads", nullptr},
      {"cliente/CON", nullptr},
      {"cliente/nul.zip", nullptr},
      {"cliente/pacote.", nullptr},
      {"cliente/..", nullptr},
      {"cliente/.", nullptr},
      {"/", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto got = safeFileName(c.in);
    if (c.out == nullptr) {
      EXPECT_FALSE(got.has_value()) << c.in << " gave " << got.value_or("");
    } else {
      EXPECT_EQ(got.value_or("<rejected>"), c.out) << c.in;
    }
  }
}

}  // namespace
}  // namespace vdh
