// Space set aside for a download must leave the file's length alone: a resumed
// package counts what it holds from the length, and the hash cache compares it.

#include <gtest/gtest.h>

#include <fstream>

#include "base/files.h"
#include "base/space_reserve.h"
#include "support/sandbox.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace vdh {
namespace {

// What the file system holds for the file, written or not.
uint64_t allocatedBytes(const std::string& path) {
#ifdef _WIN32
  HANDLE h = CreateFileW(toPath(path).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  FILE_STANDARD_INFO info{};
  const bool ok = GetFileInformationByHandleEx(h, FileStandardInfo, &info, sizeof info);
  CloseHandle(h);
  return ok ? static_cast<uint64_t>(info.AllocationSize.QuadPart) : 0;
#else
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_blocks) * 512 : 0;
#endif
}

using SpaceReserveTest = test::SandboxTest;

TEST_F(SpaceReserveTest, SetsSpaceAsideWhileTheLengthStaysWhatWasWritten) {
  constexpr uint64_t kWanted = 8 << 20;
  const std::string path = box.write("Pasta Ação/grande.bin.part", "abc");
  // Held open for writing, as a download holds its side file.
  std::ofstream out(toPath(path), std::ios::binary | std::ios::app);
  const bool reserved = reserveSpace(path, kWanted);
#ifndef _WIN32
  EXPECT_TRUE(reserved) << "every Linux file system the launcher meets here sets space aside";
#endif
  // wine 8 answers the Windows request with ERROR_CALL_NOT_IMPLEMENTED: there
  // only the length is checked.
  if (reserved) {
    EXPECT_GE(allocatedBytes(path), kWanted);
  }
  EXPECT_EQ(statFile(path).value.size, 3);

  out << "def";
  out.flush();
  EXPECT_EQ(statFile(path).value.size, 6);
  out.close();
  EXPECT_EQ(box.read("Pasta Ação/grande.bin.part"), "abcdef");
}

TEST_F(SpaceReserveTest, ARequestThatCannotBeMetChangesNothing) {
  const std::string path = box.write("pequeno.bin", "abc");
  std::ofstream out(toPath(path), std::ios::binary | std::ios::app);
  EXPECT_FALSE(reserveSpace(path, uint64_t{1} << 60));  // more than any disk
  EXPECT_EQ(statFile(path).value.size, 3);
  out.close();
  EXPECT_EQ(box.read("pequeno.bin"), "abc");

  EXPECT_FALSE(reserveSpace(box.path("ausente.bin"), 1 << 20));
  EXPECT_FALSE(exists(box.path("ausente.bin"))) << "a missing file is not created";
}

}  // namespace
}  // namespace vdh
