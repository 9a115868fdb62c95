// cmake/TrustedKeys.cmake run by the real cmake: a release build without
// release keys stops at configure time unless the builder says it goes
// without them.
#include <gtest/gtest.h>

#include "base/files.h"
#include "support/posix_shell.h"
#include "support/sandbox.h"

namespace vdh {
namespace {

using test::shOut;
using test::shq;

class TrustedKeysRule : public test::SandboxTest {
 protected:
  void SetUp() override {
    // The module alone, in a project without languages: configured in a blink.
    box.write("project/CMakeLists.txt",
              "cmake_minimum_required(VERSION 3.20)\n"
              "project(trusted_keys_rule NONE)\n"
              "include(" +
                  fromPath(toPath(VDH_SOURCE_DIR) / "cmake" / "TrustedKeys.cmake") + ")\n");
    box.write("keys.txt", "# chave da comunidade\nMFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEabc=\n");
  }

  // The exit status of the configure and what it printed.
  std::pair<int, std::string> configure(const std::string& args) {
    const std::string build = box.path("build-" + std::to_string(++builds_));
    std::string out = shOut("cmake -S " + shq(box.path("project")) + " -B " + shq(build) + " " +
                            args + " 2>&1; echo \"<$?>\"");
    const auto at = out.rfind('<');
    const int status = std::stoi(out.substr(at + 1));
    out.erase(at);
    return {status, out};
  }

 private:
  int builds_ = 0;
};

TEST_F(TrustedKeysRule, AReleaseBuildNeedsKeysOrTheExplicitOption) {
  const struct {
    std::string args;
    bool refused;
  } cases[] = {
      {"-DCMAKE_BUILD_TYPE=Release", true},
      {"-DCMAKE_BUILD_TYPE=RelWithDebInfo", true},
      {"-DCMAKE_BUILD_TYPE=MinSizeRel", true},
      {"-DCMAKE_BUILD_TYPE=release", true},
      {"-DCMAKE_BUILD_TYPE=Release -DVDH_ALLOW_UNSIGNED_UPDATES=OFF", true},
      {"-DCMAKE_BUILD_TYPE=Release -DVDH_ALLOW_UNSIGNED_UPDATES=ON", false},
      {"-DCMAKE_BUILD_TYPE=Release -DVDH_TRUSTED_KEYS=" + shq(box.path("keys.txt")), false},
      {"-DCMAKE_BUILD_TYPE=Debug", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    auto [status, out] = configure(c.args);
    EXPECT_EQ(status != 0, c.refused) << out;
    if (!c.refused) continue;
    // The message names both ways on.
    EXPECT_NE(out.find("-DVDH_TRUSTED_KEYS="), std::string::npos) << out;
    EXPECT_NE(out.find("-DVDH_ALLOW_UNSIGNED_UPDATES=ON"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace vdh
