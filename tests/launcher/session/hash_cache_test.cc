#include "launcher/session/hash_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/files.h"
#include "launcher/session/flush_behind.h"
#include "ports/event_sink.h"
#include "ports/platform.h"
#include "support/sandbox.h"
#include "support/sha256_of.h"

namespace vdh {
namespace {

using test::SandboxTest;
using test::sha256Of;

const char* const kAbcHash = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const char* const kXyzHash = "3608bca1e44ea6c4d268eb6db02260269892c0b42b86bbf1e77a6fa16c3c9282";

class HashCacheTest : public SandboxTest {
 protected:
  HashCacheTest() {
    cache.setHasher([this](InFile& in, int64_t size) {
      ++hashed;
      return fileHash(osPlatform().createSha256, in, size);
    });
  }

  Result<std::string> check(const std::string& rel) { return cache.cachedHash(rel, box.path(rel)); }

  int64_t mtimeOf(const std::string& rel) { return statFile(box.path(rel)).value.mtimeNs; }

  HashCache cache{osPlatform().createSha256};
  std::atomic<int> hashed{0};
};

TEST_F(HashCacheTest, FileHashIsLowerCaseHexOfTheContent) {
  box.write("a.dat", "abc");
  auto h = fileHash(osPlatform().createSha256, box.path("a.dat"));
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(h.value, kAbcHash);
  // Past the reading block: every block counts, the last short one too.
  const std::string big(3 * 1024 * 1024 + 1, 'q');
  const auto whole = osPlatform().createSha256();
  whole->update(big.data(), big.size());
  EXPECT_EQ(fileHash(osPlatform().createSha256, box.write("big.dat", big)).value,
            whole->hexDigest());
  EXPECT_FALSE(fileHash(osPlatform().createSha256, box.path("missing")).ok());
  box.write("dir/x", "1");
  EXPECT_FALSE(fileHash(osPlatform().createSha256, box.path("dir")).ok())
      << "a folder has no content to hash";
}

TEST_F(HashCacheTest, SecondVerificationOfUnchangedFilesHashesNothing) {
  box.write("System/a.dat", "abc");
  box.write("System/b.dat", "xyz");
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(check("System/a.dat").value, kAbcHash);
    EXPECT_EQ(check("System/b.dat").value, kXyzHash);
  }
  EXPECT_EQ(hashed, 2);
}

TEST_F(HashCacheTest, NewModificationTimeRehashesAndRefreshesTheEntry) {
  box.write("a.dat", "abc");
  ASSERT_TRUE(check("a.dat").ok());
  int64_t later = mtimeOf("a.dat") + 5'000'000'000;
  ASSERT_TRUE(setFileTimeNs(box.path("a.dat"), later));
  EXPECT_EQ(check("a.dat").value, kAbcHash);
  EXPECT_EQ(hashed, 2);
  EXPECT_EQ(cache.snapshot().at("a.dat").MTime, mtimeOf("a.dat"));
  EXPECT_EQ(check("a.dat").value, kAbcHash);
  EXPECT_EQ(hashed, 2);
}

TEST_F(HashCacheTest, ReplacementOfEqualSizeAndTimeKeepsTheOldHash) {
  box.write("a.dat", "abc");
  ASSERT_TRUE(check("a.dat").ok());
  int64_t before = mtimeOf("a.dat");
  box.write("a.dat", "xyz");
  ASSERT_TRUE(setFileTimeNs(box.path("a.dat"), before));
  EXPECT_EQ(check("a.dat").value, kAbcHash);
  EXPECT_EQ(hashed, 1);
  cache.reset();
  EXPECT_EQ(check("a.dat").value, kXyzHash) << "a full check forgets the old hash";
}

// Rewritten with the same size within the same second: only the fraction of
// the second tells the files apart (whole seconds on Windows would not).
TEST_F(HashCacheTest, SameSizeRewriteWithinOneSecondIsRehashed) {
  const int64_t second = 1'700'000'000'000'000'000;
  box.write("a.dat", "abc");
  ASSERT_TRUE(setFileTimeNs(box.path("a.dat"), second + 100'000'000));
  EXPECT_EQ(mtimeOf("a.dat"), second + 100'000'000);
  ASSERT_EQ(check("a.dat").value, kAbcHash);
  box.write("a.dat", "xyz");
  ASSERT_TRUE(setFileTimeNs(box.path("a.dat"), second + 100'000'100));
  EXPECT_EQ(mtimeOf("a.dat"), second + 100'000'100);
  EXPECT_EQ(check("a.dat").value, kXyzHash);
  EXPECT_EQ(hashed, 2);
}

TEST_F(HashCacheTest, MatchingEntryWithEmptyHashGivesEmptyHash) {
  box.write("a.dat", "abc");
  cache.store("a.dat", CacheEntry{3, mtimeOf("a.dat"), ""});
  auto h = check("a.dat");
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(h.value, "");
  EXPECT_EQ(hashed, 0);
}

TEST_F(HashCacheTest, FailureLeavesTheOlderEntryAlone) {
  cache.store("gone.dat", CacheEntry{3, 42, kAbcHash});
  EXPECT_FALSE(check("gone.dat").ok());
  box.write("gone.dat/inner", "now a folder");
  EXPECT_FALSE(check("gone.dat").ok());
  auto entry = cache.snapshot().at("gone.dat");
  EXPECT_EQ(entry.MTime, 42);
  EXPECT_EQ(entry.Hash, kAbcHash);
}

// The status recorded is the open file's, and the hash covers the bytes that
// status counts: a file that grows or is replaced while it is hashed is hashed
// again at the next check instead of being vouched for.
TEST_F(HashCacheTest, TheRecordedStatusDescribesTheBytesHashed) {
  box.write("grows.dat", "abc");
  cache.setHasher([this](InFile& in, int64_t size) {
    ++hashed;
    if (hashed == 1) box.write("grows.dat", "abcxyz");
    return fileHash(osPlatform().createSha256, in, size);
  });
  EXPECT_EQ(check("grows.dat").value, kAbcHash);
  EXPECT_EQ(cache.snapshot().at("grows.dat").Size, 3);
  EXPECT_EQ(check("grows.dat").value, sha256Of("abcxyz"));
  EXPECT_EQ(hashed, 2);

#ifndef _WIN32  // Windows refuses to replace a file that is open for reading
  box.write("replaced.dat", "xyz");
  InFile in;
  ASSERT_TRUE(in.open(box.path("replaced.dat")));
  ASSERT_TRUE(renameFile(box.write("new.dat", "a longer text"), box.path("replaced.dat")).ok());
  EXPECT_EQ(cache.hashAndRecord("replaced.dat", in).value, kXyzHash);
  EXPECT_EQ(cache.snapshot().at("replaced.dat").Size, 3);
  EXPECT_EQ(check("replaced.dat").value, sha256Of("a longer text"));
#endif
}

TEST_F(HashCacheTest, KeysKeepTheirLetterCase) {
  box.write("Sys/a.dat", "abc");
  ASSERT_TRUE(cache.cachedHash("Sys\\a.dat", box.path("Sys/a.dat")).ok());
  ASSERT_TRUE(cache.cachedHash("sys\\a.dat", box.path("Sys/a.dat")).ok());
  auto map = cache.snapshot();
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map.count("Sys\\a.dat"), 1u);
  EXPECT_EQ(map.count("sys\\a.dat"), 1u);
  EXPECT_EQ(hashed, 2);
}

TEST_F(HashCacheTest, LoadsWhatTheFileHolds) {
  struct Case {
    const char* text;
    std::map<std::string, CacheEntry> want;
  };
  const Case cases[] = {
      {"null", {}},
      {"not json", {}},
      {"[1,2]", {}},
      {R"({"a":{"size":1,"mtime":2,"hash":"h"}} trailing)", {}},
      {R"({"S\\a.dat":{"size":1,"mtime":2,"hash":"h"},"b":{"hash":"g"}})",
       {{"S\\a.dat", {1, 2, "h"}}, {"b", {0, 0, "g"}}}},
      {R"({"a":{"SIZE":1,"MTime":2,"Hash":"h"}})", {{"a", {1, 2, "h"}}}},
      {R"({"a":{"size":"1","mtime":2.5,"hash":"h"},"b":{"size":true,"hash":3}})",
       {{"a", {0, 0, "h"}}, {"b", {0, 0, ""}}}},
      {R"({"a":null,"b":7})", {{"a", {}}, {"b", {}}}},
      {R"({"a":{"size":{"x":[1]},"hash":"h","more":[{"size":5}]},"b":[{"size":1}],"c":{}})",
       {{"a", {0, 0, "h"}}, {"b", {}}, {"c", {}}}},
  };
  for (const auto& c : cases) {
    HashCache fresh{osPlatform().createSha256};
    std::string file = box.write("arquivos.json", c.text);
    fresh.load(file);
    auto got = fresh.snapshot();
    ASSERT_EQ(got.size(), c.want.size()) << c.text;
    for (const auto& [key, e] : c.want) {
      ASSERT_EQ(got.count(key), 1u) << c.text << " " << key;
      EXPECT_EQ(got[key].Size, e.Size) << c.text << " " << key;
      EXPECT_EQ(got[key].MTime, e.MTime) << c.text << " " << key;
      EXPECT_EQ(got[key].Hash, e.Hash) << c.text << " " << key;
    }
  }
  HashCache none{osPlatform().createSha256};
  none.load(box.path("missing.json"));
  EXPECT_TRUE(none.snapshot().empty());
}

TEST_F(HashCacheTest, SavesCompactJsonThatLoadsBack) {
  cache.store("Sys\\a.dat", CacheEntry{3, 1700000000123456789, kAbcHash});
  cache.store("Mapas\\Été.unr", CacheEntry{-1, 0, ""});
  cache.store("Maps/plain.unr", CacheEntry{7, 5, kXyzHash});
  std::string file = box.path("arquivos.json");
  cache.save(file);
  std::string text = box.read("arquivos.json");
  // Byte for byte what nlohmann writes for the same document.
  Json doc = Json::object();
  for (const auto& [key, e] : cache.snapshot())
    doc[key] = {{"hash", e.Hash}, {"mtime", e.MTime}, {"size", e.Size}};
  EXPECT_EQ(text, doc.dump());
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.find(": "), std::string::npos);
  EXPECT_EQ(Json::parse(text)["Sys\\a.dat"]["mtime"].get<int64_t>(), 1700000000123456789);
  HashCache back{osPlatform().createSha256};
  back.load(file);
  auto map = back.snapshot();
  ASSERT_EQ(map.size(), 3u);
  EXPECT_EQ(map["Sys\\a.dat"].Hash, kAbcHash);
  EXPECT_EQ(map["Mapas\\Été.unr"].Size, -1);
  EXPECT_FALSE(box.exists("arquivos.json.tmp"));
}

// The entries hold for the folder they were recorded in. The folder and the
// kept numbers travel in one member no client path can name, which a launcher
// that predates it rewrites as an entry of no file: one that then names no
// folder, so that its entries count for none.
TEST_F(HashCacheTest, EntriesHoldForTheirFolderWhichTravelsBesideThem) {
  const std::string file = box.path("arquivos.json");
  cache.useFolder("C:\\Jogos\\Q4");
  cache.store("Sys\\a.dat", CacheEntry{3, 4, kAbcHash});
  cache.keepNumber("acceptedVersion", 7);
  cache.save(file);
  Json doc = Json::parse(box.read("arquivos.json"));
  EXPECT_EQ(doc[":launcher"], (Json{{"folder", "C:\\Jogos\\Q4"}, {"acceptedVersion", 7}}));
  EXPECT_EQ(doc["Sys\\a.dat"]["hash"], kAbcHash);

  HashCache back{osPlatform().createSha256};
  back.load(file);
  back.useFolder("C:\\Jogos\\Q4");
  EXPECT_EQ(back.snapshot().size(), 1u) << "read back for the same folder";
  back.useFolder("D:\\Q4");
  EXPECT_TRUE(back.snapshot().empty()) << "another folder";
  EXPECT_EQ(back.keptNumber("acceptedVersion"), 7) << "the numbers outlive the entries";

  doc[":launcher"] = {{"hash", ""}, {"mtime", 0}, {"size", 0}};
  box.write("arquivos.json", doc.dump());
  HashCache older{osPlatform().createSha256};
  older.load(file);
  EXPECT_EQ(older.keptNumber("acceptedVersion"), 0);
  EXPECT_EQ(older.snapshot().size(), 1u);
  older.useFolder("C:\\Jogos\\Q4");
  EXPECT_TRUE(older.snapshot().empty()) << "written without a folder";
}

// A check of an unchanged client leaves arquivos.json as it was; anything
// learnt since the file was read is written.
TEST_F(HashCacheTest, SavesOnlyWhatChangedSinceTheFileWasRead) {
  std::string file = box.write("arquivos.json", R"({"a":{"size":1,"mtime":2,"hash":"h"}})");
  cache.load(file);
  box.write("arquivos.json", "as the last save left it");
  cache.save(file);
  EXPECT_EQ(box.read("arquivos.json"), "as the last save left it");
  cache.store("b", CacheEntry{3, 4, "g"});
  cache.save(file);
  HashCache back{osPlatform().createSha256};
  back.load(file);
  EXPECT_EQ(back.snapshot().size(), 2u);
  box.write("arquivos.json", "untouched again");
  cache.save(file);
  EXPECT_EQ(box.read("arquivos.json"), "untouched again");
  HashCache fresh{osPlatform().createSha256};  // nothing read yet: the first save writes the file
  fresh.save(box.path("new.json"));
  EXPECT_EQ(box.read("new.json"), "{}");
}

// A downloaded file's entry counts at once, but is saved only once its data
// is on the disk: a file that cannot be flushed (here: gone) stays out of the
// saved cache, to be hashed again at the next check.
TEST_F(HashCacheTest, AnEntryIsSavedOnlyOnceItsFileIsFlushed) {
  const std::string file = box.path("arquivos.json");
  auto saved = [&] {
    HashCache back{osPlatform().createSha256};
    back.load(file);
    return back.snapshot();
  };
  cache.storeUnflushed("a", CacheEntry{3, 4, kAbcHash});
  cache.storeUnflushed("gone", CacheEntry{3, 4, kXyzHash});
  cache.save(file);
  EXPECT_TRUE(saved().empty());
  EXPECT_EQ(cache.entry("a")->Hash, kAbcHash) << "known at once";

  std::atomic<int> saves{0};
  {
    FlushBehind flushes(cache, [&] {
      ++saves;
      cache.save(file);
    });
    flushes.add("a", box.write("a.dat", "abc"));
    flushes.add("gone", box.path("gone.dat"));
    flushes.drain();
    EXPECT_GE(saves, 1);
    auto after = saved();
    EXPECT_EQ(after.count("a"), 1u);
    EXPECT_EQ(after.count("gone"), 0u);
    // Stopping with a file still waiting must neither hang nor crash.
    cache.storeUnflushed("b", CacheEntry{1, 2, "h"});
    flushes.add("b", box.write("b.dat", "x"));
  }
}

// The save goes through a side file, so one that cannot be written leaves the
// previous arquivos.json whole instead of truncating it.
TEST_F(HashCacheTest, FailedSaveKeepsThePreviousFile) {
  cache.store("a", CacheEntry{1, 2, "h"});
  std::string file = box.path("arquivos.json");
  cache.save(file);
  std::string before = box.read("arquivos.json");
  ASSERT_FALSE(before.empty());
  box.write("arquivos.json.tmp/blocker", "x");
  cache.store("b", CacheEntry{3, 4, "g"});
  cache.save(file);
  EXPECT_EQ(box.read("arquivos.json"), before);
}

class CacheSaveRaceTest : public HashCacheTest {
 protected:
  CacheSaveRaceTest() {
    for (int i = 0; i < 300; ++i) {
      cache.store("System\\file" + std::to_string(i) + ".dat", CacheEntry{i, i, kAbcHash});
    }
  }

  // Three tasks each store an entry and save, 30 times over.
  void saveFromThreeTasks() {
    std::vector<std::thread> savers;
    for (int t = 0; t < 3; ++t) {
      savers.emplace_back([this, t] {
        for (int i = 0; i < 30; ++i) {
          cache.store("extra" + std::to_string(t) + "-" + std::to_string(i), CacheEntry{});
          cache.save(file);
        }
      });
    }
    for (auto& s : savers) s.join();
  }

  std::string file = box.path("arquivos.json");
};

TEST_F(CacheSaveRaceTest, ReaderNeverSeesAPartialFile) {
  cache.save(file);
  std::atomic<bool> stop{false};
  std::atomic<int> partial{0};
  std::thread reader([&] {
    while (!stop) {
      auto text = readWholeFile(file);
      if (text.ok() && !Json::accept(text.value)) ++partial;
    }
  });
  saveFromThreeTasks();
  stop = true;
  reader.join();
  EXPECT_EQ(partial, 0);
}

TEST_F(CacheSaveRaceTest, LastSaveHoldsTheNewestState) {
  saveFromThreeTasks();
  HashCache back{osPlatform().createSha256};
  back.load(file);
  EXPECT_EQ(back.snapshot().size(), 300u + 90u);
}

}  // namespace
}  // namespace vdh
