// readWholeFile must not pass a read that fails after a good open as a whole,
// shorter file: the launcher copies itself with it.

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/in_file.h"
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

using InFileTest = test::SandboxTest;

TEST_F(InFileTest, ReadsToTheEndInPiecesAndGivesTheSystemsTextOnFailure) {
  std::string data(3 * 65536 + 5, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 % 251);
  InFile in;
  ASSERT_TRUE(in.open(box.write("Pasta Ação/dados.bin", data))) << in.error();
  std::string got;
  char buf[65536];
  int64_t n = 0;
  while ((n = in.read(buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
  EXPECT_EQ(n, 0) << "the end reads as nothing, not as a failure";
  EXPECT_EQ(got, data);

  InFile missing;
  EXPECT_FALSE(missing.open(box.path("missing.bin")));
  EXPECT_FALSE(missing.error().empty());
}

}  // namespace
}  // namespace vdh
