/*
 * Checks the ZIP reader from both ends: zip::Archive, which works from the central directory, and
 * zip::LocalScan, which walks the local headers from the front. The archives are made on the spot
 * with zip, bsdtar, 7z and Python's zipfile, so these must be installed. SetUp writes a fixed
 * source tree, makeArchive packs it, open and find give an entry, and readEntry drains it to
 * compare with fixtureFiles. The scan tests feed an archive's bytes through trickle and scanAll,
 * then compare the result with what Archive says. Damage is made by editing or cutting a finished
 * archive.
 */
#include "formats/zip_reader.h"
#include "formats/zip_local_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>

#include "base/files.h"
#include "support/posix_shell.h"
#include "support/sandbox.h"

namespace vdh {
namespace {

using test::sh;
using test::shq;

constexpr int64_t kStamp = 1700000000;  // an even second: MS-DOS times keep two-second steps

struct Read {
  std::string data;
  Error error;
};

// Drains an entry block by block and returns what came out together with the error that stopped
// it, so a damaged entry still shows its leading bytes. The bytes are appended before the end is
// tested because one read can deliver the last bytes and the end together.
Read readEntry(zip::Archive& a, const zip::Entry& e, size_t block = 64 * 1024) {
  auto r = a.openEntry(e);
  if (!r.ok()) return {"", r.error};
  std::string out, buf(block, '\0');
  for (;;) {
    auto got = r.value->read(buf.data(), buf.size());
    if (got.error.failed()) return {out, got.error};
    out.append(buf.data(), got.n);
    if (got.end) return {out, {}};
  }
}

const zip::Entry* find(const zip::Archive& a, const std::string& name) {
  for (const auto& e : a.entries()) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

// Deterministic bytes that deflate cannot shrink.
std::string noise(size_t n, uint32_t seed = 7) {
  // A linear congruential generator whose 32-bit unsigned overflow simply wraps. The top byte is
  // taken because the low bits of such generators repeat after short cycles. The same size and
  // seed give the same bytes, which lets fixtureFiles be called again later as the expected
  // content.
  std::string s(n, '\0');
  for (auto& c : s) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return s;
}

// Runs a Python program with the archive path as its argument.
bool python(const std::string& program, const std::string& archive) {
  return sh("/usr/bin/python3 -c " + shq(program) + " " + shq(archive));
}

std::map<std::string, std::string> fixtureFiles() {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "olá mundo, linha " + std::to_string(i) + "\n";
  return {{"alpha.txt", text},
          {"bin/noise.dat", noise(300 * 1024)},
          {"sub/deep/empty.txt", ""},
          {"sub/Été ünïcode.txt", "acentos"}};
}

class ZipReaderTest : public test::SandboxTest {
 protected:
  void SetUp() override {
    for (const auto& [name, content] : fixtureFiles()) box.write("src/" + name, content);
    fs::create_directories(toPath(box.path("src/emptydir")));
    // The times are set after everything exists, since creating a file or folder would give its
    // parent a new time.
    ASSERT_TRUE(
        sh("find . -exec touch -h -d @" + std::to_string(kStamp) + " {} +", box.path("src")));
  }
  // Runs `command` in the source folder with $A naming the archive; its path.
  std::string makeArchive(const std::string& name, const std::string& command) {
    std::string archive = box.path(name + ".zip");
    // MS-DOS fields hold local time without a zone and the reader takes them as UTC, so TZ=UTC
    // keeps the tools from shifting the stamps by the machine's offset. The path is quoted because
    // names such as "Info-ZIP zip" contain spaces.
    EXPECT_TRUE(sh("export TZ=UTC A=" + shq(archive) + "; " + command, box.path("src")));
    return archive;
  }
  std::unique_ptr<zip::Archive> open(const std::string& archive) {
    auto r = zip::Archive::open(archive);
    EXPECT_TRUE(r.ok()) << r.error.text;
    return std::move(r.value);
  }
};

TEST_F(ZipReaderTest, ReadsArchivesOfEveryCommonTool) {
  const std::string items = "alpha.txt bin sub emptydir";
  // The slice [2:] drops the leading "./" that comes from walking '.', so './bin' goes in as
  // 'bin'. Folders are written too, which gives them entries of their own.
  const std::string pyDeflate =
      "import os,sys,zipfile\n"
      "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
      "for d,ds,fs in sorted(os.walk('.')):\n"
      "  for n in sorted(ds): z.write(os.path.join(d,n)[2:],os.path.join(d,n)[2:])\n"
      "  for n in sorted(fs): z.write(os.path.join(d,n)[2:],os.path.join(d,n)[2:])\n"
      "z.close()\n";
  // force_zip64 puts ZIP64 size fields into the local headers even of tiny files. Only emptydir
  // gets a folder entry; bin and sub are implied by the file names.
  const std::string pyStored64 =
      "import os,sys,zipfile\n"
      "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_STORED)\n"
      "z.mkdir('emptydir')\n"
      "for d,ds,fs in os.walk('.'):\n"
      "  for n in fs:\n"
      "    p=os.path.join(d,n)[2:]\n"
      "    zi=zipfile.ZipInfo.from_file(p,p)\n"
      "    with z.open(zi,'w',force_zip64=True) as w: w.write(open(p,'rb').read())\n"
      "z.close()\n";
  struct Tool {
    const char* name;
    std::string command;  // run in the source folder; $A is the archive
  };
  const Tool tools[] = {
      {"Info-ZIP zip", "zip -q -r \"$A\" " + items},
      {"bsdtar", "bsdtar --format zip -cf \"$A\" " + items},
      {"7z", "7z a -tzip -bd -bso0 -bsp0 \"$A\" " + items},
      {"python deflate", "/usr/bin/python3 -c " + shq(pyDeflate) + " \"$A\""},
      {"python stored zip64", "/usr/bin/python3 -c " + shq(pyStored64) + " \"$A\""},
  };
  for (const auto& tool : tools) {
    SCOPED_TRACE(tool.name);
    const std::string archive = makeArchive(tool.name, tool.command);
    auto a = open(archive);
    ASSERT_TRUE(a);
    for (const auto& [name, content] : fixtureFiles()) {
      const auto* e = find(*a, name);
      ASSERT_NE(e, nullptr) << name;
      EXPECT_FALSE(e->isDir) << name;
      EXPECT_EQ(e->size, content.size()) << name;
      auto got = readEntry(*a, *e);
      EXPECT_TRUE(got.error.ok()) << name << ": " << got.error.text;
      EXPECT_TRUE(got.data == content) << name;
      ASSERT_TRUE(e->mtimeNs.has_value()) << name;
      EXPECT_NEAR(static_cast<double>(*e->mtimeNs / 1000000000), static_cast<double>(kStamp), 2)
          << name;
    }
    const auto* dir = find(*a, "emptydir/");
    ASSERT_NE(dir, nullptr);
    EXPECT_TRUE(dir->isDir);
    for (const auto& e : a->entries()) {
      if (!e.name.empty() && e.name.back() == '/') {
        EXPECT_TRUE(e.isDir) << e.name;
      }
    }
  }
}

TEST_F(ZipReaderTest, KeepsCentralDirectoryOrder) {
  std::string archive = box.path("order.zip");
  ASSERT_TRUE(
      python("import sys,zipfile\n"
             "z=zipfile.ZipFile(sys.argv[1],'w')\n"
             "for n in ['z.txt','a.txt','m/x.txt','b.txt']: z.writestr(n,n)\n",
             archive));
  auto a = open(archive);
  ASSERT_TRUE(a);
  std::vector<std::string> names;
  for (const auto& e : a->entries()) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"z.txt", "a.txt", "m/x.txt", "b.txt"}));
}

// Streamed archives put sizes and CRC after the data; only the central directory has them.
TEST_F(ZipReaderTest, ReadsEntriesWithDataDescriptors) {
  std::string payload = noise(2 * 1024 * 1024, 3) + std::string(1024 * 1024, 'a');
  box.write("payload.bin", payload);
  struct Case {
    const char* name;
    std::string command;
    std::string entry;
  };
  const Case cases[] = {
      {"zip from a pipe", "zip -q - - < payload.bin | cat > \"$A\"", "-"},
      {"bsdtar", "bsdtar --format zip -cf \"$A\" payload.bin", "payload.bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string archive = box.path(std::string(c.name) + ".zip");
    ASSERT_TRUE(sh("A=" + shq(archive) + "; " + c.command, box.dir()));
    auto a = open(archive);
    ASSERT_TRUE(a);
    const auto* e = find(*a, c.entry);
    ASSERT_NE(e, nullptr);
    // Bit 3 of the flags marks a data descriptor. Without this check, a tool that filled in the
    // sizes up front would let the test pass without covering the case.
    EXPECT_NE(e->flags & 0x8, 0) << "the tool did not write a data descriptor";
    auto got = readEntry(*a, *e, 1 << 20);
    EXPECT_TRUE(got.error.ok()) << got.error.text;
    EXPECT_TRUE(got.data == payload);
  }
}

TEST_F(ZipReaderTest, TellsDirectoriesLinksAndTimesFromTheAttributes) {
  std::string archive = box.path("attrs.zip");
  // The names carry no trailing slash, so the attributes alone decide what is a folder. With
  // create_system 3 the upper 16 bits of external_attr hold the Unix mode, and unixfile_dosbit
  // shows that this mode beats the MS-DOS folder bit 0x10. In stamped, the extra field 0x5455 has
  // 5 bytes, a flag byte and a 32-bit Unix time, and its 2000000000 must win over the header's
  // year 1990.
  ASSERT_TRUE(
      python("import sys,zipfile,struct\n"
             "z=zipfile.ZipFile(sys.argv[1],'w')\n"
             "def add(name,system,attr,data=b'',when=(2001,2,3,4,5,6),extra=b''):\n"
             "  zi=zipfile.ZipInfo(name,when); zi.create_system=system; zi.external_attr=attr\n"
             "  zi.extra=extra; z.writestr(zi,data)\n"
             "add('unixdir',3,0o40755<<16)\n"
             "add('dosdir',0,0x10)\n"
             "add('ntfsdir',10,0x10)\n"
             "add('unixfile_dosbit',3,(0o100644<<16)|0x10,b'f')\n"
             "add('link',3,0o120777<<16,b'alvo.txt')\n"
             "add('plain',3,0o100644<<16,b'p')\n"
             "add('stamped',3,0o100644<<16,b's',(1990,1,1,0,0,0),struct.pack('<HHBi',0x5455,5,1,"
             "2000000000))\n",
             archive));
  auto a = open(archive);
  ASSERT_TRUE(a);
  struct Case {
    const char* name;
    bool dir;
    int64_t seconds;
  };
  const int64_t dos2001 = 981173106;  // 2001-02-03 04:05:06 UTC
  const Case cases[] = {
      {"unixdir", true, dos2001},          {"dosdir", true, dos2001}, {"ntfsdir", true, dos2001},
      {"unixfile_dosbit", false, dos2001}, {"link", false, dos2001},  {"plain", false, dos2001},
      {"stamped", false, 2000000000},
  };
  for (const auto& c : cases) {
    const auto* e = find(*a, c.name);
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(e->isDir, c.dir) << c.name;
    ASSERT_TRUE(e->mtimeNs.has_value()) << c.name;
    EXPECT_EQ(*e->mtimeNs, c.seconds * 1000000000) << c.name;
  }
  // A symbolic link comes out as a file holding the target's name, never as a link.
  EXPECT_EQ(readEntry(*a, *find(*a, "link")).data, "alvo.txt");
}

// Sizes and offsets beyond 4 GiB live in ZIP64 fields. The big entry is a run
// of zeros written as a hole, so the archive costs no disk space.
TEST_F(ZipReaderTest, ReadsZip64EntriesAndOffsetsPastFourGiB) {
  // This is 4296015877 bytes. Cut to 32 bits it would be 1048581, so a reader that ignored the
  // ZIP64 size would fail the comparison. The odd 5 also leaves a remainder after the 1 MiB blocks
  // below.
  const uint64_t big = (4ull << 30) + (1 << 20) + 5;
  std::string archive = box.path("big.zip");
  // Sparse turns a write of more than 4096 zero bytes into a forward seek, which leaves a hole,
  // and returns the length as if it had written them. Headers and other short writes go through.
  // The entry is stored, not deflated, so the zeros reach the wrapper as zeros.
  ASSERT_TRUE(
      python("import sys,zipfile\n"
             "class Sparse:\n"
             "  def __init__(s,f): s.f=f\n"
             "  def write(s,b):\n"
             "    if len(b)>4096 and not b.strip(bytes(1)): s.f.seek(len(b),1); return len(b)\n"
             "    return s.f.write(b)\n"
             "  def __getattr__(s,n): return getattr(s.f,n)\n"
             "with open(sys.argv[1],'wb') as raw:\n"
             "  z=zipfile.ZipFile(Sparse(raw),'w',zipfile.ZIP_STORED)\n"
             "  with z.open('big.bin','w',force_zip64=True) as e:\n"
             "    chunk=bytes(1<<24); left=" +
                 std::to_string(big) +
                 "\n"
                 "    while left: n=min(left,len(chunk)); e.write(chunk[:n]); left-=n\n"
                 "  z.writestr('after.txt',b'depois do grande')\n"
                 "  z.close()\n",
             archive));
  auto a = open(archive);
  ASSERT_TRUE(a);
  const auto* e = find(*a, "big.bin");
  const auto* after = find(*a, "after.txt");
  ASSERT_TRUE(e && after);
  EXPECT_EQ(e->size, big);
  EXPECT_GT(after->localHeaderOffset, 4ull << 30);
  EXPECT_EQ(readEntry(*a, *after).data, "depois do grande");

  // Read here in a loop, not with readEntry, which would gather over 4 GiB in memory.
  auto r = a->openEntry(*e);
  ASSERT_TRUE(r.ok()) << r.error.text;
  std::string buf(1 << 20, '\0');
  uint64_t total = 0;
  bool allZero = true;
  for (;;) {
    auto got = r.value->read(buf.data(), buf.size());
    ASSERT_TRUE(got.error.ok()) << got.error.text;
    total += got.n;
    allZero = allZero && std::all_of(buf.begin(), buf.begin() + static_cast<long>(got.n),
                                     [](char c) { return c == 0; });
    if (got.end) break;
  }
  EXPECT_EQ(total, big);
  EXPECT_TRUE(allZero);
}

// Patches a little-endian 32-bit field of the first central-directory record.
void patchCentral(const std::string& path, size_t field, uint32_t value) {
  auto data = readWholeFile(path).value;
  // Searching from the end passes over any equal bytes in the entry's data. The archives patched
  // here hold one entry, so the last record is also the first.
  auto at = data.rfind(std::string("PK\x01\x02", 4));
  ASSERT_NE(at, std::string::npos);
  // Low byte first: 0x1234 is stored as 34 12 00 00. The file keeps its length, so the offsets in
  // it stay right.
  for (int i = 0; i < 4; ++i) data[at + field + i] = static_cast<char>(value >> (8 * i));
  ASSERT_TRUE(writeFileDirect(path, data).ok());
}

TEST_F(ZipReaderTest, ReportsEachKindOfDamage) {
  // The readable marker lets flipData find the stored data, and 3 MiB leaves room both for a flip
  // 100000 bytes in and for a cut at 1 MiB.
  const std::string content = "CONTEUDO-ORIGINAL-" + noise(3 * 1024 * 1024, 11);
  box.write("c.bin", content);
  auto make = [&](const std::string& name, const char* method) {
    std::string path = box.path(name);
    EXPECT_TRUE(python(std::string("import sys,zipfile\n"
                                   "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.") +
                           method + ")\nz.write('" + box.path("c.bin") + "','c.bin')\nz.close()\n",
                       path));
    return path;
  };
  struct Case {
    const char* name;
    std::function<void(const std::string&)> damage;  // before the archive is opened
    std::function<void(const std::string&)> during;  // after it is opened, before reading
    const char* method;
    ErrorKind kind;
  };
  // Flips one bit well inside the data and keeps the length, so nothing but the CRC-32 can tell.
  // It needs a stored entry, where the marker appears as plain bytes.
  auto flipData = [&](const std::string& p) {
    auto d = readWholeFile(p).value;
    auto at = d.find("CONTEUDO-ORIGINAL-");
    d[at + 100000] ^= 0x40;
    writeFileDirect(p, d);
  };
  auto none = [](const std::string&) {};
  // Offsets 16, 20 and 24 of a central record hold the CRC-32, the compressed size and the
  // uncompressed size. The local header keeps the right values, so these cases also show that the
  // reader goes by the directory. The file is cut after opening because the directory lies at the
  // end and open would fail without it. A compressed size of 1000 starves the inflater before its
  // stream ends, while a size of 1000 is less than the stream yields.
  const Case cases[] = {
      {"a flipped data byte", flipData, none, "ZIP_STORED", ErrorKind::Checksum},
      {"a wrong CRC in the directory", [](const std::string& p) { patchCentral(p, 16, 0x1234); },
       none, "ZIP_DEFLATED", ErrorKind::Checksum},
      {"the file cut while reading", none,
       [](const std::string& p) { fs::resize_file(toPath(p), 1024 * 1024); }, "ZIP_STORED",
       ErrorKind::UnexpectedEnd},
      {"a compressed size that stops the stream early",
       [](const std::string& p) { patchCentral(p, 20, 1000); }, none, "ZIP_DEFLATED",
       ErrorKind::UnexpectedEnd},
      {"more data than the recorded size", [](const std::string& p) { patchCentral(p, 24, 1000); },
       none, "ZIP_DEFLATED", ErrorKind::Format},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = make(std::string(c.name) + ".zip", c.method);
    c.damage(path);
    auto a = open(path);
    ASSERT_TRUE(a);
    c.during(path);
    auto got = readEntry(*a, a->entries().at(0));
    EXPECT_EQ(got.error.kind, c.kind) << got.error.text;
  }
}

TEST_F(ZipReaderTest, RefusesWhatIsNoArchive) {
  std::string good = box.path("good.zip");
  ASSERT_TRUE(sh("zip -q -r " + shq(good) + " alpha.txt bin", box.path("src")));
  auto bytes = readWholeFile(good).value;
  struct Case {
    const char* name;
    std::string data;
    ErrorKind kind;
  };
  const Case cases[] = {
      {"garbage", noise(100000, 5), ErrorKind::Format},
      {"an empty file", "", ErrorKind::Format},
      {"the first half of an archive", bytes.substr(0, bytes.size() / 2), ErrorKind::Format},
  };
  for (const auto& c : cases) {
    std::string path = box.write(std::string(c.name) + ".zip", c.data);
    // Called directly because the fixture's open expects success. Half an archive lacks the
    // end-of-directory record, so it counts as Format and not as UnexpectedEnd.
    auto r = zip::Archive::open(path);
    EXPECT_EQ(r.error.kind, c.kind) << c.name << ": " << r.error.text;
  }
  EXPECT_FALSE(zip::Archive::open(box.path("missing.zip")).ok());
}

// Names without the UTF-8 flag that are no UTF-8 are code page 437, as old
// Windows tools wrote them; such bytes never reach a path conversion. (Info-ZIP's
// unflagged UTF-8 names are read above, in the test of every common tool.)
TEST_F(ZipReaderTest, DecodesNamesWithoutTheUtf8FlagAsCodePage437) {
  std::string archive = box.path("cp437.zip");
  // Written with an ASCII placeholder of the same length, then given the
  // code page 437 bytes of "Açäo.txt" in both headers.
  const std::string program =
      "import sys,zipfile\n"
      "with zipfile.ZipFile(sys.argv[1],'w') as z: z.writestr('AXXo.txt','conteudo')\n"
      "b=open(sys.argv[1],'rb').read().replace(b'AXXo.txt',b'A\\x87\\x84o.txt')\n"
      "open(sys.argv[1],'wb').write(b)\n";
  ASSERT_TRUE(python(program, archive));
  auto a = open(archive);
  ASSERT_TRUE(a);
  ASSERT_EQ(a->entries().size(), 1u);
  // 0x87 becomes ç, C3 A7 in UTF-8, and 0x84 becomes ä, C3 A4. Neither byte can begin a UTF-8
  // character, which is how the name shows itself to be no UTF-8.
  EXPECT_EQ(a->entries()[0].name, "A\xC3\xA7\xC3\xA4o.txt");
  EXPECT_EQ(readEntry(*a, a->entries()[0]).data, "conteudo");
}

// Another method is not damage: the entry just cannot be unpacked here.
TEST_F(ZipReaderTest, FailsToOpenEntriesOfOtherMethods) {
  std::string archive = box.path("bzip2.zip");
  ASSERT_TRUE(sh("zip -q -Z bzip2 " + shq(archive) + " alpha.txt", box.path("src")));
  auto a = open(archive);
  ASSERT_TRUE(a);
  auto r = a->openEntry(a->entries().at(0));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error.kind, ErrorKind::Plain) << r.error.text;
}

// What the front-to-back scan finds of an archive, read through `read`.
struct Scanned {
  std::vector<zip::Entry> entries;
  std::map<uint64_t, std::string> data;  // by local header offset
};

// Runs the scan to its end. openData belongs to the entry that next has just returned, so it is
// called before moving on. An entry that cannot be opened stays in the list without data, and one
// that fails while reading keeps the bytes it gave. The errors are dropped, so callers notice by
// comparing contents.
Scanned scanAll(const zip::ReadSome& read) {
  Scanned out;
  zip::LocalScan scan(read);
  while (auto e = scan.next()) {
    out.entries.push_back(*e);
    auto r = scan.openData();
    if (!r.ok()) continue;
    std::string buf(64 * 1024, '\0');
    for (;;) {
      auto got = r.value->read(buf.data(), buf.size());
      if (got.error.failed()) break;
      out.data[e->localHeaderOffset].append(buf.data(), got.n);
      if (got.end) break;
    }
  }
  return out;
}

// The archive's bytes handed out at most `step` at a time, as a growing file would.
zip::ReadSome trickle(const std::string& bytes, size_t step) {
  // The lambda keeps a reference, so the string must outlive the reader made from it. A return of
  // 0 means that no bytes exist at that offset.
  return [&bytes, step](uint64_t off, char* buf, size_t n) -> size_t {
    if (off >= bytes.size()) return 0;
    // With 10 bytes, a step of 7 and offset 7 this gives 3. The test above keeps the subtraction
    // from wrapping below zero.
    size_t k = std::min({n, step, static_cast<size_t>(bytes.size() - off)});
    std::memcpy(buf, bytes.data() + off, k);
    return k;
  };
}

TEST_F(ZipReaderTest, TheLocalScanFindsWhatTheCentralDirectoryConfirms) {
  const std::string items = "alpha.txt bin sub emptydir";
  struct Tool {
    const char* name;
    std::string command;
    bool scansAll;  // false: the tool puts sizes after the data, and the scan ends there
  };
  const Tool tools[] = {
      {"Info-ZIP zip", "zip -q -r \"$A\" " + items, true},
      {"Info-ZIP zip, forced ZIP64", "zip -q -r -fz \"$A\" " + items, true},
      {"7z", "7z a -tzip -bd -bso0 -bsp0 \"$A\" " + items, true},
      {"bsdtar", "bsdtar --format zip -cf \"$A\" " + items, false},
  };
  for (const auto& tool : tools) {
    SCOPED_TRACE(tool.name);
    const std::string archive = makeArchive(tool.name, tool.command);
    auto a = open(archive);
    ASSERT_TRUE(a);
    const std::string bytes = readWholeFile(archive).value;
    // Steps of 7 bytes split the 30-byte fixed part of a local header over at least five reads, so
    // the scan has to put short reads together; 1 MiB is the easy case.
    for (size_t step : {size_t{1} << 20, size_t{7}}) {
      Scanned got = scanAll(trickle(bytes, step));
      std::map<uint64_t, const zip::Entry*> central;
      for (const auto& e : a->entries()) central[e.localHeaderOffset] = &e;
      for (const auto& e : got.entries) {
        // The scan may find fewer entries than the directory has but must not invent one. The
        // assertion also guards the lookup below, which would insert a null pointer for an unknown
        // offset.
        ASSERT_TRUE(central.count(e.localHeaderOffset)) << e.name;
        const zip::Entry& c = *central[e.localHeaderOffset];
        EXPECT_EQ(e.name, c.name);
        EXPECT_EQ(e.size, c.size) << e.name;
        EXPECT_EQ(e.compressedSize, c.compressedSize) << e.name;
        EXPECT_EQ(e.crc32, c.crc32) << e.name;
        if (!e.isDir) {
          EXPECT_EQ(got.data[e.localHeaderOffset].size(), e.size) << e.name;
        }
      }
      if (tool.scansAll) {
        EXPECT_EQ(got.entries.size(), a->entries().size());
        for (const auto& [name, content] : fixtureFiles()) {
          const auto* e = find(*a, name);
          ASSERT_NE(e, nullptr);
          EXPECT_TRUE(got.data[e->localHeaderOffset] == content) << name;
        }
      } else {
        EXPECT_LT(got.entries.size(), a->entries().size());
      }
    }
  }
}

TEST_F(ZipReaderTest, TheLocalScanStopsWhereTheBytesEndOrAreDamaged) {
  std::string archive = box.path("a.zip");
  ASSERT_TRUE(sh("zip -q -r \"" + archive + "\" alpha.txt bin", box.path("src")));
  const std::string bytes = box.read("a.zip");
  auto a = open(archive);
  ASSERT_TRUE(a);
  const zip::Entry* noiseEntry = find(*a, "bin/noise.dat");
  ASSERT_NE(noiseEntry, nullptr);

  // Cut inside the noise entry's data: the entries before it come whole, it
  // fails as an unexpected end, and the scan ends there.
  const std::string cut = bytes.substr(0, noiseEntry->localHeaderOffset + 1000);
  // The 1000 bytes kept hold the local header, the name and some data, so the scan still lists
  // this entry and fails on reading it. The string cut must live as long as the scan, since
  // trickle refers to it.
  zip::LocalScan scan(trickle(cut, 4096));
  std::vector<std::string> names;
  Error last;
  while (auto e = scan.next()) {
    names.push_back(e->name);
    auto r = scan.openData();
    ASSERT_TRUE(r.ok());
    std::string buf(1 << 16, '\0');
    for (;;) {
      auto got = r.value->read(buf.data(), buf.size());
      last = got.error;
      if (got.error.failed() || got.end) break;
    }
  }
  EXPECT_EQ(names.back(), "bin/noise.dat");
  EXPECT_TRUE(last.is(ErrorKind::UnexpectedEnd)) << last.text;

  // A flipped byte in the data fails that entry's CRC-32 and the scan goes on.
  std::string damaged = bytes;
  // 200 bytes in lies beyond the 30-byte fixed header, the 13-character name and the short extra
  // fields, so the flip hits data. The sizes in the header stay right, so the scan can still step
  // past the entry.
  damaged[noiseEntry->localHeaderOffset + 200] ^= 0x40;
  Scanned got = scanAll(trickle(damaged, 1 << 20));
  EXPECT_EQ(got.entries.size(), a->entries().size());
  EXPECT_NE(got.data[noiseEntry->localHeaderOffset], box.read("src/bin/noise.dat"));
}

}  // namespace
}  // namespace vdh
