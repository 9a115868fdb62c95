/*
 * Checks the free-space count for a client folder that may not exist yet, together with the path
 * step it relies on. Going up one parent at a time, the count comes from the nearest folder that
 * exists, and a root that is its own parent ends the walk. Real folders in the sandbox and a drive
 * that does not exist stand for the two outcomes.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/win32/desktop_win32.h"
#include "support/sandbox.h"

namespace vdh::win {
namespace {

TEST(WindowsParent, StopsAtTheVolumeRoot) {
  struct Case {
    const char* path;
    const char* parent;
  };
  // A trailing separator counts as a step of its own, and results use backslashes. Where parent
  // equals path there is nothing further up.
  const Case cases[] = {
      {"D:\\Games\\New\\Client", "D:\\Games\\New"},
      {"D:\\Games\\New\\Client\\", "D:\\Games\\New\\Client"},
      {"D:/Games/New", "D:\\Games"},
      {"D:\\Games", "D:\\"},
      {"D:\\", "D:\\"},
      {"D:", "D:"},
      {"\\\\server\\share\\dir", "\\\\server\\share\\"},
      {"\\\\server\\share\\", "\\\\server\\share\\"},
      {"Client", "."},
      {".", "."},
  };
  for (const auto& c : cases) EXPECT_EQ(windowsParent(c.path), c.parent) << c.path;
}

class FreeSpace : public test::SandboxTest {};

TEST_F(FreeSpace, MissingFolderCountsAsItsNearestExistingAncestor) {
  Win32Desktop desktop;
  const auto existing = desktop.freeSpace(box.dir());
  ASSERT_TRUE(existing.has_value());
  EXPECT_GT(*existing, 0u);

  const auto missing = desktop.freeSpace(box.path("New/Client/Q4 Vord Helm"));
  ASSERT_TRUE(missing.has_value());
  // Other programs may write meanwhile; the volume is what must match.
  const uint64_t slack = 256ull << 20;
  // The values are unsigned, so the smaller is taken from the larger to avoid wrapping. The slack
  // is 256 MiB.
  EXPECT_LT(*missing > *existing ? *missing - *existing : *existing - *missing, slack);
}

TEST_F(FreeSpace, AFileOnTheWayIsNotAFolder) {
  Win32Desktop desktop;
  box.write("file", "x");
  EXPECT_TRUE(desktop.freeSpace(box.path("file/below")).has_value())
      << "the walk passes the file and reaches the sandbox folder";
}

TEST(FreeSpaceDrive, ADriveThatDoesNotExistGivesNoCount) {
  Win32Desktop desktop;
  // Wine maps only C: and Z: by default; a real machine rarely has Q: either.
  if (GetLogicalDrives() & (1u << ('Q' - 'A'))) GTEST_SKIP() << "Q: exists here";
  EXPECT_FALSE(desktop.freeSpace("Q:\\Games\\Q4 Vord Helm").has_value());
}

}  // namespace
}  // namespace vdh::win
