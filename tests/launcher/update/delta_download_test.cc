/*
 * Checks downloads that fetch only the changed parts of a file and take the rest from the copy on
 * disk. A test publishes a new version and an index of its chunks, runs the download against a
 * local server, then compares the resulting file, the ranges requested and the progress reported.
 * Further tests cover the fall back to a whole download, resuming from a side file, the counts
 * shown on the page and the launcher's update of itself.
 */
#include "launcher/update/delta_download.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "base/files.h"
#include "formats/chunk_index.h"
#include "launcher/session/launcher.h"
#include "launcher/update/download_pass.h"
#include "launcher/update/file_download.h"
#include "launcher/update/update_run.h"
#include "platform/linux/http_curl.h"
#include "ports/platform.h"
#include "support/event_log.h"
#include "support/sandbox.h"
#include "support/sha256_of.h"
#include "support/test_platform.h"
#include "support/test_server.h"
#include "support/update_fixture.h"

namespace vdh {
namespace {

using namespace std::chrono_literals;
using test::Reply;
using test::sha256Of;

constexpr const char* kFileUrl = "/atualizacoes/big.bin";
constexpr const char* kIndexUrl = "/indices/big";

// The fixed seed gives the same bytes on each run, so the chunk boundaries and the ranges asked
// for do not change between runs.
std::string randomBytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen());
  return s;
}

// Builds the index a server would publish for data. The parameters are stored in it as well as
// used for the cutting, which lets a test publish an index with others than the default.
std::string indexOf(const std::string& data, ChunkerParams p = {}) {
  const auto sha = osPlatform().createSha256();
  ChunkIndex index;
  index.params = p;
  index.fileSize = data.size();
  ChunkHasher hasher([&](const char* d, size_t n) { sha->update(d, n); },
                     [&] { return sha->hexDigest(); },
                     [&](uint64_t, const IndexedChunk& c) { index.chunks.push_back(c); }, p);
  hasher.feed(data.data(), data.size());
  // Ends the last chunk, which stops where the data does; it has to come before the index is
  // encoded.
  hasher.finish();
  return encodeChunkIndex(index);
}

// A new version of `old`: a few scattered overwrites, an insertion, an append.
std::string edited(const std::string& old) {
  std::string now = old;
  // The overwrites keep the length, so they go in first, at places counted in the old file. The
  // insertion then moves everything after the first third by 100 bytes, and unchanged data there
  // can only be found again by its content, not by its offset.
  for (size_t at : {now.size() / 7, now.size() / 2, now.size() * 5 / 6}) {
    now.replace(at, 4096, randomBytes(4096, static_cast<uint32_t>(at)));
  }
  now.insert(now.size() / 3, randomBytes(100, 11));
  return now + randomBytes(300 << 10, 12);
}

class DeltaTest : public test::SandboxTest {
 protected:
  DeltaTest() : l(platform) {
    // A short pause keeps the tests that force a retry quick.
    l.setup().timings.downloadRetryPause = 10ms;
    l.setup().settings.server = server.origin();
    l.setHttp(newHttpClient(l.timings().httpClient()));
    l.setClientDir(box.path("client"));
    box.write("client/big.bin", old);
  }

  // Serves the index and keeps the reference a manifest would carry: path, size and digest. The
  // two are separate, so a test can change the digest in chunks and leave the served bytes alone.
  void publish(const std::string& index) {
    server.serve(kIndexUrl, Reply::ok(index));
    chunks = ChunksRef{kIndexUrl, static_cast<int64_t>(index.size()), sha256Of(index)};
  }

  // Without a call to publish(), chunks is empty and the download has no index to work from. The
  // callback adds up the reported steps, and the sum has to end at the file's size even when an
  // attempt was given up on the way.
  Error fetch() {
    return download(
        updateContextOf(l), "big.bin", sha256Of(now), box.path("client/big.bin"), "big.bin",
        [this](int64_t n) { reported += n; }, nullptr, static_cast<int64_t>(now.size()), chunks);
  }

  std::vector<test::LoggedRequest> fileRequests() const { return server.requests(kFileUrl); }

  // Adds up the bytes asked for. Both ends of a range count: "bytes=0-99" has its numbers from
  // position 6 on and gives 99 - 0 + 1 = 100. Each request so far must carry a range, as an empty
  // one makes the parsing throw.
  uint64_t rangedBytes() const {
    uint64_t sum = 0;
    for (const auto& r : fileRequests()) {
      const auto dash = r.range.find('-');
      sum += std::stoull(r.range.substr(dash + 1)) - std::stoull(r.range.substr(6, dash - 6)) + 1;
    }
    return sum;
  }

  // The order of these members matters: now is made from old, and l takes platform.
  const std::string old = randomBytes(6 << 20, 1);
  const std::string now = edited(old);
  test::TestServer server;
  Platform platform = test::testPlatform({});
  Launcher l;
  std::optional<ChunksRef> chunks;
  int64_t reported = 0;
};

TEST_F(DeltaTest, FetchesOnlyTheChangedChunksInMergedRanges) {
  server.serve(kFileUrl, Reply::ok(now));
  publish(indexOf(now));
  ASSERT_TRUE(fetch().ok());
  EXPECT_EQ(box.read("client/big.bin"), now);
  EXPECT_FALSE(box.exists("client/big.bin.part"));
  const auto requests = fileRequests();
  // Three overwrites, the insertion and the append: five ranges at most.
  ASSERT_GE(requests.size(), 4u);
  EXPECT_LE(requests.size(), 5u);
  for (const auto& r : requests) EXPECT_EQ(r.range.rfind("bytes=", 0), 0u);
  // The 300 KiB appended plus ten pieces of 256 KiB make 2860 KiB, less than half of a file of
  // about 6444 KiB.
  EXPECT_LT(rangedBytes(), (300u << 10) + 10 * (256u << 10));
  // Progress covers the whole file, including the chunks taken from disk.
  EXPECT_EQ(reported, static_cast<int64_t>(now.size()));
  EXPECT_EQ(l.cache().snapshot()["big.bin"].Hash, sha256Of(now));
}

// Whatever stops a patch, the file comes whole in the next attempt, the
// player never sees a failure, and the progress ends at the file's size.
TEST_F(DeltaTest, FallsBackToTheWholeFile) {
  // Each byte is changed but the size is not, so only the digests can tell that a chunk is wrong.
  std::string corrupted = now;
  for (auto& c : corrupted) c = static_cast<char>(c ^ 1);
  const struct {
    const char* name;
    std::vector<Reply> file;
    std::optional<std::string> index;  // none: 404
    bool indexLies = false;            // the manifest's digest is of other bytes
  } cases[] = {
      {"index missing", {Reply::ok(now)}, std::nullopt},
      {"index not the one signed", {Reply::ok(now)}, indexOf(now), true},
      {"unknown parameters", {Reply::ok(now)}, indexOf(now, {16 << 10, 32 << 10, 256 << 10})},
      {"range ignored", {Reply::ok(now).ignoreRange()}, indexOf(now)},
      {"chunk corrupted in flight", {Reply::ok(corrupted), Reply::ok(now)}, indexOf(now)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before left the new version here, which would have nothing to fetch.
    box.write("client/big.bin", old);
    reported = 0;
    server.serve(kFileUrl, c.file);
    // With one download at a time the replies are used in a known order: the corrupted one answers
    // the first request for the file.
    l.setup().settings.downloads = 1;
    if (c.index) {
      publish(*c.index);
    } else {
      server.serve(kIndexUrl, Reply::withStatus(404));
    }
    // The reference names an index that the server answers with 404, so the failure shows only
    // once it is requested.
    if (!c.index) chunks = ChunksRef{kIndexUrl, 100, sha256Of("other")};
    if (c.indexLies) chunks->SHA256 = sha256Of("other");
    // The server's record spans all cases, so each one looks for requests beyond those already
    // made.
    const size_t before = fileRequests().size();
    ASSERT_TRUE(fetch().ok());
    EXPECT_EQ(box.read("client/big.bin"), now);
    EXPECT_EQ(reported, static_cast<int64_t>(now.size()));
    const auto requests = fileRequests();
    ASSERT_GT(requests.size(), before);
    // An empty range is a request for the whole file, which has to be the last one made.
    EXPECT_EQ(requests.back().range, "");
  }
}

// A transfer cut mid-range leaves the side file; the next attempt keeps the
// chunks it holds at their place and asks only for the rest.
TEST_F(DeltaTest, ResumesFromTheChunksACutTransferLeft) {
  box.write("client/big.bin", randomBytes(1 << 20, 99));  // shares nothing
  // The old file is no help here, so the first half can come only from this side file.
  box.write("client/big.bin.part", now.substr(0, now.size() / 2));
  server.serve(kFileUrl, Reply::ok(now));
  publish(indexOf(now));
  ASSERT_TRUE(fetch().ok());
  EXPECT_EQ(box.read("client/big.bin"), now);
  // The 256 KiB on top allow for the chunk that the cut at the middle splits, which has to be
  // fetched again in full.
  EXPECT_LT(rangedBytes(), now.size() / 2 + (256u << 10));

  server.serve(kFileUrl, {Reply::ok(now).cutAfter(700 << 10), Reply::ok(now)});
  box.write("client/big.bin", old);
  // One download at a time, so that the two requests compared below were made one after the other.
  l.setup().settings.downloads = 1;
  reported = 0;
  const size_t before = fileRequests().size();
  ASSERT_TRUE(fetch().ok());
  EXPECT_EQ(box.read("client/big.bin"), now);
  const auto requests = fileRequests();
  ASSERT_GE(requests.size(), before + 2);
  // The first range's second ask starts past what the cut one delivered.
  const auto startOf = [](const std::string& range) { return std::stoull(range.substr(6)); };
  EXPECT_GT(startOf(requests[before + 1].range), startOf(requests[before].range));
  EXPECT_EQ(reported, static_cast<int64_t>(now.size()));
}

// The page counts only the bytes that travel and hears what was spared.
TEST_F(DeltaTest, TheUpdateRunCountsOnlyTheBytesThatTravel) {
  test::EventLog events;
  l.setPage(Page(nullptr, &events));
  server.serve(kFileUrl, Reply::ok(now));
  publish(indexOf(now));
  const std::vector<PendingFile> files = {{"big.bin", sha256Of(now),
                                           static_cast<int64_t>(now.size()),
                                           box.path("client/big.bin"), "big.bin", chunks}};
  // Runs a whole pass and not just fetch(), because the events for the page are checked here.
  ASSERT_TRUE(downloadPass(updateContextOf(l), files).ok());
  EXPECT_EQ(box.read("client/big.bin"), now);
  const auto travelled = static_cast<int64_t>(rangedBytes());
  const auto saved = events.named("onSaved");
  ASSERT_EQ(saved.size(), 1u);
  // What was spared and what travelled add up to the file's size, so no byte is counted on both
  // sides.
  EXPECT_EQ(saved[0].args[0].get<int64_t>(), static_cast<int64_t>(now.size()) - travelled);
  const auto progress = events.named("onProgress");
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().args[0].get<int64_t>(), travelled);
  // The total given to the page is also the travelling bytes. With the full size as total, the bar
  // would stop short of its end.
  EXPECT_EQ(progress.back().args[1].get<int64_t>(), travelled);
}

// publish() is not called, so there is one plain request without a range, and the index address is
// never asked for.
TEST_F(DeltaTest, LeavesFilesWithoutAnIndexToTheWholeDownload) {
  server.serve(kFileUrl, Reply::ok(now));
  ASSERT_TRUE(fetch().ok());
  EXPECT_EQ(box.read("client/big.bin"), now);
  EXPECT_EQ(fileRequests().size(), 1u);
  EXPECT_EQ(fileRequests()[0].range, "");
  EXPECT_EQ(server.hits(kIndexUrl), 0);
}

using DeltaSelfUpdateTest = test::UpdateFixture;

// A new launcher build is patched from the running one.
TEST_F(DeltaSelfUpdateTest, PatchesTheRunningBuild) {
  const std::string body = randomBytes(3 << 20, 21);
  runAs("#!/bin/sh\nexit 0\n" + body);
  // The new script head is longer than the old one, so the whole body lies at other offsets than
  // in the running build.
  const std::string fresh = "#!/bin/sh\npwd > started-in\nexit 0\n" + edited(body);
  const std::string index = indexOf(fresh);
  server.serve("/launcher/Vordhelm-Launcher", Reply::ok(fresh));
  server.serve(kIndexUrl, Reply::ok(index));
  // No game files are listed, so the launcher's own entry is all there is to update.
  const Json manifest = {
      {"files", Json::array()},
      {"launcher",
       {{"path", "Vordhelm-Launcher"},
        {"size", fresh.size()},
        {"sha256", sha256Of(fresh)},
        {"chunks", {{"path", kIndexUrl}, {"size", index.size()}, {"sha256", sha256Of(index)}}}}}};
  server.serve("/api/launcher", Reply::ok(manifest.dump()));
  update(updateContextOf(l), false);
  EXPECT_EQ(box.read("launcher/Vordhelm-Launcher"), fresh);
  const auto requests = server.requests("/launcher/Vordhelm-Launcher");
  ASSERT_FALSE(requests.empty());
  for (const auto& r : requests) EXPECT_EQ(r.range.rfind("bytes=", 0), 0u);
  // This counts what the server sent for the manifest and the index too, and still has to stay
  // below half of the new build.
  EXPECT_LT(server.bytesSent(), fresh.size() / 2);
  ASSERT_EQ(starter.started.size(), 1u);
}

}  // namespace
}  // namespace vdh
