// readWholeFile must not pass a read that fails after a good open as a whole,
// shorter file: the launcher copies itself with it.

#include <gtest/gtest.h>

#include "base/file_status.h"
#include "base/files.h"
#include "base/folder_names.h"
#include "base/in_file.h"
#include "support/sandbox.h"

namespace vdh {
namespace {

using ReadWholeFile = test::SandboxTest;

TEST_F(ReadWholeFile, ReadsFilesWholeAndFailsOnEveryReadError) {
  // 307,207 bytes is an odd length, so a reader that works in even-sized pieces ends on a partly
  // filled one and must keep just the bytes it got.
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
  // The pattern repeats every 251 bytes, and 65536 leaves a remainder of 25 when divided by 251,
  // so neighbouring pieces start at different points of it and a repeated or swapped piece shows.
  // It also contains zero bytes, which must not cut the data short.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 % 251);
  InFile in;
  ASSERT_TRUE(in.open(box.write("Pasta Ação/dados.bin", data))) << in.error();
  std::string got;
  char buf[65536];
  // The loop stops on anything not above zero, so only the check after it tells the end of the
  // file from a failed read.
  int64_t n = 0;
  while ((n = in.read(buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
  EXPECT_EQ(n, 0) << "the end reads as nothing, not as a failure";
  EXPECT_EQ(got, data);

  InFile missing;
  EXPECT_FALSE(missing.open(box.path("missing.bin")));
  EXPECT_FALSE(missing.error().empty());
}

using FolderStatusTest = test::SandboxTest;

// The check of a client reads every file's status this way, or opens the file
// in the folder and reads the open file's status: both must agree with a
// status read by full path, to the last 100 ns on Windows.
TEST_F(FolderStatusTest, AgreesWithTheStatusByFullPath) {
  const std::string folder = box.path("Pasta Ação");
  box.write("Pasta Ação/ícone.dat", "abcde");
  // The value ends in 00, a whole number of 100 ns steps, so Windows can store it without rounding
  // and the exact comparisons below hold there too.
  const int64_t t = 1'700'000'000'123'456'700;
  ASSERT_TRUE(setFileTimeNs(joinPath(folder, "ícone.dat"), t));
  makeDirs(joinPath(folder, "Sub"));

  FolderStatusReader reader(folder);
  // A file, a folder and a name that does not exist: for the last, both ways must fail, and there
  // is no status left to compare.
  for (const char* name : {"ícone.dat", "Sub", "falta.dat"}) {
    SCOPED_TRACE(name);
    const auto byPath = readFileStatus(joinPath(folder, name));
    const auto inFolder = reader.read(name);
    ASSERT_EQ(inFolder.ok(), byPath.ok());
    if (!byPath.ok()) continue;
    EXPECT_EQ(inFolder.value.size, byPath.value.size);
    EXPECT_EQ(inFolder.value.mtimeNs, byPath.value.mtimeNs);
    EXPECT_EQ(inFolder.value.isDir, byPath.value.isDir);
  }
  InFile open;
  ASSERT_TRUE(open.open(reader, "ícone.dat")) << open.error();
  const auto fromFile = open.status();
  ASSERT_TRUE(fromFile.ok()) << fromFile.error.text;
  EXPECT_EQ(fromFile.value.size, 5);
  EXPECT_EQ(fromFile.value.mtimeNs, t);
  EXPECT_FALSE(fromFile.value.isDir);
  char buf[8];
  // Asking for 8 bytes gives the 5 there are; taking the status of the open file first has not
  // moved the read position.
  EXPECT_EQ(open.read(buf, sizeof buf), 5);
  InFile missing;
  EXPECT_FALSE(missing.open(reader, "falta.dat"));
  EXPECT_FALSE(missing.error().empty());
  // The reader stays usable after files were opened through it, including the attempt that failed.
  EXPECT_EQ(reader.read("ícone.dat").value.mtimeNs, t);
  // A reader can be built on a folder that does not exist; the failure comes out at the first read
  // or open through it.
  EXPECT_FALSE(FolderStatusReader(box.path("sem pasta")).read("a.dat").ok());
  InFile inMissingFolder;
  EXPECT_FALSE(inMissingFolder.open(FolderStatusReader(box.path("sem pasta")), "a.dat"));
  EXPECT_FALSE(inMissingFolder.error().empty());
}

// joinPath spells out the common join itself; whatever the parts, it must
// give what joining them as filesystem paths gives.
TEST(JoinPath, JoinsAsFilesystemPathsDo) {
  // This is the reference joinPath is held to. Only the relative part has its separators
  // converted; the base goes in as written.
  auto throughPaths = [](const std::string& base, std::string rel) {
    for (auto& c : rel) {
      if (c == '\\' || c == '/') c = static_cast<char>(fs::path::preferred_separator);
    }
    // Joining a path that starts at the root would replace the base, so leading separators go
    // first: "//a.dat" becomes "a.dat" and stays under "cliente".
    while (!rel.empty() && rel.front() == static_cast<char>(fs::path::preferred_separator))
      rel.erase(0, 1);
    return fromPath(toPath(base) / toPath(rel));
  };
  // The drive cases depend on the platform: on Windows "C:" and "a.dat" join without a separator,
  // while on POSIX "C:" is an ordinary name and gets one. An empty relative part leaves a trailing
  // separator. The last two pairs hold bytes that are not valid UTF-8.
  const std::pair<std::string, std::string> cases[] = {
      {"cliente", "Data/d001/f.dat"},
      {"/jogos/cliente", "system\\q4.exe"},
      {"/jogos/cliente/", "a.dat"},
      {"C:\\Jogos\\Vordhelm", "a.dat"},
      {"C:\\Jogos\\Vordhelm\\", "sub/a.dat"},
      {"C:", "a.dat"},
      {"C:\\", "a.dat"},
      {"cliente", "C:a.dat"},
      {"cliente", "//a.dat"},
      {"\\\\servidor", "a.dat"},
      {"\\\\servidor\\jogos", "a.dat"},
      {"//servidor/jogos", "a.dat"},
      {"cliente", ""},
      {"pasta ção", "ü/ícone.dat"},
      {"pasta\xe7\xe3o", "a.dat"},
      {"cliente", "a\xff.dat"},
  };
  for (const auto& [base, rel] : cases)
    EXPECT_EQ(joinPath(base, rel), throughPaths(base, rel)) << base << " + " << rel;
}

TEST(SplitFolder, SplitsAtTheLastSeparator) {
  // Takes the platform's separator from the middle of a joined "a" and "b", so the expected values
  // fit both systems.
  const std::string sep = joinPath("a", "b").substr(1, 1);
  const std::string root = sep;
  // A file directly under the root keeps the root as its folder instead of an empty text, and a
  // bare name gets ".", so the folder can always be opened.
  struct Case {
    std::string path, folder, name;
  } cases[] = {
      {joinPath(joinPath(root + "x", "y"), "z.dat"), joinPath(root + "x", "y"), "z.dat"},
      {root + "z.dat", root, "z.dat"},
      {"z.dat", ".", "z.dat"},
  };
  for (const auto& c : cases) {
    const auto [folder, name] = splitFolder(c.path);
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
}

using FolderNamesTest = test::SandboxTest;

TEST_F(FolderNamesTest, ListsOnlyTheNamesWithTheSuffixAndDropsIt) {
  // "a.dat" lacks the suffix, "c.PART" differs in case, and ".part" would leave an empty name, so
  // none of these three adds a name to the result.
  for (const char* name : {"a.dat", "a.dat.part", "b.part", "c.PART", "ção ü.bin.part", ".part"})
    box.write(std::string("pasta/") + name, "x");
  makeDirs(box.path("pasta/sub.part"));
  const auto names = namesEndingWith(box.path("pasta"), ".part");
  EXPECT_EQ(names, (std::set<std::string, std::less<>>{"a.dat", "b", "sub", "ção ü.bin"}));
  EXPECT_TRUE(namesEndingWith(box.path("nenhuma"), ".part").empty());
}

}  // namespace
}  // namespace vdh
