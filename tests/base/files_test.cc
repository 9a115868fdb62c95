// readWholeFile must not pass a read that fails after a good open as a whole,
// shorter file: the launcher copies itself with it.

#include <gtest/gtest.h>

#include "base/files.h"
#include "support/sandbox.h"

namespace vdh {
namespace {

using ReadWholeFile = test::SandboxTest;

TEST_F(ReadWholeFile, ReadsFilesWholeAndFailsOnEveryReadError) {
  const std::string big(300 * 1024 + 7, 'v');
  EXPECT_EQ(readWholeFile(box.write("big.bin", big)).value, big);
  EXPECT_EQ(readWholeFile(box.write("empty", "")).value, "");
  EXPECT_FALSE(readWholeFile(box.path("missing")).ok());
  // A folder opens on POSIX and then fails at the first read (EISDIR).
  makeDirs(box.path("folder"));
  auto folder = readWholeFile(box.path("folder"));
  EXPECT_FALSE(folder.ok()) << "read " << folder.value.size() << " bytes";
}

}  // namespace
}  // namespace vdh
