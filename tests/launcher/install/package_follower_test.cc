// The follower reads the partial file while the download writes it; the
// download then renames, cuts or removes that file. Windows refuses those to
// a file another handle holds open, so the follower must have let it go by
// the time finish() or forget() returns. Runs under wine too.

#include "launcher/install/package_follower.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "support/sandbox.h"

namespace vdh {
namespace {

using PackageFollowerTest = test::SandboxTest;

TEST_F(PackageFollowerTest, LetsThePartialFileGoBeforeFinishOrForgetReturns) {
  const std::string bytes = "PK\x03\x04 not a whole archive, so the follow ends early";
  struct Case {
    const char* name;
    void (PackageFollower::*end)();
  };
  const Case cases[] = {{"finish", &PackageFollower::finish}, {"forget", &PackageFollower::forget}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string partial = box.write("pacote.zip.part", bytes);
    PackageFollower follower(CancelContext::root(), partial, box.path(".instalando"));
    follower.landed(static_cast<int64_t>(bytes.size()));
    (follower.*c.end)();
    EXPECT_TRUE(renameFile(partial, box.path("pacote.zip")).ok());
    EXPECT_TRUE(removeFile(box.path("pacote.zip")));
    EXPECT_TRUE(follower.staged().byOffset.empty());
  }
}

}  // namespace
}  // namespace vdh
