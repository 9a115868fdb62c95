/*
 * Runs download() and downloadOnce() against a local test server and checks the file on disk, the
 * error text, the reported byte amounts and the launcher's cache. The fixture wires a Launcher to
 * that server and to a sandbox folder; fetch() goes through the retrying path, while once() makes
 * a single attempt. Both pass a callback that appends to one shared list, so a test can see bytes
 * being reported and then taken back when an attempt fails. Replies must be registered before the
 * call, and the list and cache are read after it returns.
 */
#include "launcher/update/file_download.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "base/files.h"
#include "launcher/session/launcher.h"
#include "platform/linux/http_curl.h"
#include "ports/sha256.h"
#include "support/sandbox.h"
#include "support/sha256_of.h"
#include "support/test_platform.h"
#include "support/test_server.h"

namespace vdh {
namespace {

using namespace std::chrono_literals;
using test::Reply;

using test::sha256Of;

// The cast to unsigned char matters because std::toupper is undefined for negative values, which a
// plain char can hold.
std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

const std::string kAbc = "abc";

class DownloadTest : public test::SandboxTest {
 protected:
  // The retry pause is cut to 40 ms so that tests using up all attempts stay quick, yet it is long
  // enough to measure. The HTTP client is built from the launcher's timings, so a test that
  // changes those must build a new one.
  DownloadTest() : l(platform) {
    l.setup().timings.downloadRetryPause = 40ms;
    l.setup().settings.server = server.origin();
    l.setHttp(newHttpClient(l.timings().httpClient()));
    l.setClientDir(box.path("client"));
  }

  std::string dest(const std::string& rel) { return box.path("client/" + rel); }

  // Derives the cache key from the path by turning slashes into backslashes: "System/Deep/Core.u"
  // is recorded as "System\Deep\Core.u", while the destination on disk keeps its forward slashes.
  Error fetch(const std::string& path, const std::string& sha) {
    std::string rel = path;
    for (auto& c : rel) c = c == '/' ? '\\' : c;
    return download(updateContextOf(l), path, sha, dest(path), rel, progress());
  }

  // Bypasses the retry loop, so the full URL has to be put together here. The path doubles as the
  // cache name without any slash conversion, which makes no difference for the flat names used
  // with it.
  Error once(const std::string& path, const std::string& sha) {
    return downloadOnce(updateContextOf(l), server.url("/atualizacoes/" + path), path, sha,
                        progress(), dest(path), path);
  }

  // The callback captures the fixture and appends without a lock, so it must not outlive the test
  // or be called from several threads at once.
  DownloadProgress progress() {
    return [this](int64_t n) { reported.push_back(n); };
  }

  // Negative amounts are take-backs, so the sum is what still counts as received: 3, -3, 3 gives
  // 3.
  int64_t reportedSum() const {
    int64_t sum = 0;
    for (auto n : reported) sum += n;
    return sum;
  }

  test::TestServer server;
  // Must stay declared above the launcher, which is constructed from it; members are built in
  // declaration order.
  Platform platform = vdh::test::testPlatform({});
  Launcher l;
  std::vector<int64_t> reported;
};

TEST_F(DownloadTest, PlacesTheFileAndRecordsItUnderTheLowerCaseHash) {
  server.serve("/atualizacoes/System/Deep/Core.u", Reply::ok(kAbc));
  // The expected hash is passed in upper case on purpose: the comparison has to ignore case, and
  // the cache entry below must still hold the lower-case form.
  auto err = fetch("System/Deep/Core.u", upper(sha256Of(kAbc)));
  ASSERT_TRUE(err.ok()) << err.text;
  EXPECT_EQ(box.read("client/System/Deep/Core.u"), kAbc);
  EXPECT_FALSE(box.exists("client/System/Deep/Core.u.part"));
  EXPECT_EQ(reported, std::vector<int64_t>{3});
  auto cache = l.cache().snapshot();
  // Checked before the lookup because operator[] would insert a blank entry for a missing key and
  // hide the real failure.
  ASSERT_EQ(cache.count("System\\Deep\\Core.u"), 1u);
  const auto& entry = cache["System\\Deep\\Core.u"];
  EXPECT_EQ(entry.Hash, sha256Of(kAbc));
  auto st = statFile(dest("System/Deep/Core.u"));
  EXPECT_EQ(entry.Size, 3);
  // The recorded time has to be that of the file in its final place, to the nanosecond, or the
  // entry would not match the file it describes.
  EXPECT_EQ(entry.MTime, st.value.mtimeNs);
  EXPECT_EQ(server.hits("/atualizacoes/System/Deep/Core.u"), 1);
}

TEST_F(DownloadTest, AsksForTheEscapedManifestPath) {
  server.serve("/atualizacoes/Sys Textures/Été.utx", Reply::ok(kAbc));
  // The manifest path comes with a backslash here, and the request must carry a slash, %20 for the
  // space and the UTF-8 bytes of each accented letter: É becomes %C3%89 and é becomes %C3%A9.
  auto err = download(updateContextOf(l), "Sys Textures\\Été.utx", sha256Of(kAbc),
                      dest("Sys Textures/Été.utx"), "Sys Textures\\Été.utx", progress());
  ASSERT_TRUE(err.ok()) << err.text;
  auto reqs = server.requests("/atualizacoes/Sys Textures/Été.utx");
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].target, "/atualizacoes/Sys%20Textures/%C3%89t%C3%A9.utx");
}

TEST_F(DownloadTest, StreamsLargeFilesInChunksOfAtMost256KiB) {
  std::string big(700 * 1024, 'x');
  // Breaks up the run of equal bytes, with 'a' at 0 and 't' at 97, so that chunks written in the
  // wrong order would change the content. At 700 KiB the body needs at least three reports of up
  // to 256 KiB.
  for (size_t i = 0; i < big.size(); i += 97) big[i] = static_cast<char>('a' + i % 26);
  server.serve("/atualizacoes/big.bin", Reply::ok(big));
  ASSERT_TRUE(fetch("big.bin", sha256Of(big)).ok());
  EXPECT_EQ(box.read("client/big.bin"), big);
  EXPECT_EQ(reportedSum(), static_cast<int64_t>(big.size()));
  for (auto n : reported) {
    EXPECT_GT(n, 0);
    EXPECT_LE(n, 256 * 1024);
  }
}

TEST_F(DownloadTest, RecordsNothingWhenNotAsked) {
  server.serve("/launcher/l.exe", Reply::ok(kAbc));
  // The empty callback and the nullopt record name are both allowed: the file is still placed, but
  // no cache entry is made.
  ASSERT_TRUE(downloadOnce(updateContextOf(l), server.url("/launcher/l.exe"), "l.exe",
                           sha256Of(kAbc), {}, dest("l.exe"), std::nullopt)
                  .ok());
  EXPECT_TRUE(l.cache().snapshot().empty());
  EXPECT_EQ(box.read("client/l.exe"), kAbc);
}

TEST_F(DownloadTest, TruncatesASideFileLeftBehind) {
  // If the side file were opened without truncation, 4997 stale bytes would follow the 3 new ones
  // and spoil the result.
  box.write("client/a.dat.part", std::string(5000, 'z'));
  server.serve("/atualizacoes/a.dat", Reply::ok(kAbc));
  auto err = fetch("a.dat", sha256Of(kAbc));
  ASSERT_TRUE(err.ok()) << err.text;
  EXPECT_EQ(box.read("client/a.dat"), kAbc);
}

TEST_F(DownloadTest, EmptyFolderInTheWayIsReplaced) {
  // Only an empty folder gives way to the file; one with content is kept, as
  // FolderInTheWayIsKeptWhole checks.
  ASSERT_TRUE(makeDirs(dest("a.dat")));
  server.serve("/atualizacoes/a.dat", Reply::ok(kAbc));
  auto err = once("a.dat", sha256Of(kAbc));
  ASSERT_TRUE(err.ok()) << err.text;
  EXPECT_EQ(box.read("client/a.dat"), kAbc);
}

TEST_F(DownloadTest, NotFoundIsTriedThreeTimesWithAPauseAfterEach) {
  auto err = fetch("System/gone.u", sha256Of(kAbc));
  // Taken straight after the call returns, so that the time since the third request covers the
  // last pause and little else.
  auto end = std::chrono::steady_clock::now();
  EXPECT_EQ(err.text, "Falha ao baixar System/gone.u. Verifique sua internet e tente de novo.");
  auto reqs = server.requests("/atualizacoes/System/gone.u");
  ASSERT_EQ(reqs.size(), 3u);
  const auto pause = l.setup().timings.downloadRetryPause;
  EXPECT_GE(reqs[1].at - reqs[0].at, pause);
  EXPECT_GE(reqs[2].at - reqs[1].at, pause);
  EXPECT_GE(end - reqs[2].at, pause) << "the third failure is followed by a pause too";
  EXPECT_TRUE(reported.empty());
  EXPECT_FALSE(box.exists("client/System")) << "nothing on disk is touched before an answer";
}

TEST_F(DownloadTest, WrongBytesRiseAndFallOnEachOfThreeAttempts) {
  box.write("client/a.dat", "old content");
  // The reply has the same length as the expected content, so only the hash can tell them apart.
  // Each attempt therefore reports all 3 bytes and takes them back, and the old file survives
  // because the check comes before the replacement.
  server.serve("/atualizacoes/a.dat", Reply::ok("abd"));
  auto err = fetch("a.dat", sha256Of(kAbc));
  EXPECT_EQ(err.text, "O arquivo a.dat chegou corrompido. Tente de novo.");
  EXPECT_EQ(reported, (std::vector<int64_t>{3, -3, 3, -3, 3, -3}));
  EXPECT_EQ(box.read("client/a.dat"), "old content");
  EXPECT_FALSE(box.exists("client/a.dat.part"));
  EXPECT_TRUE(l.cache().snapshot().empty());
}

TEST_F(DownloadTest, SucceedsOnALaterAttempt) {
  // The replies are used up in order, one per attempt, and success comes on the third and last
  // one. The sum stays exact: nothing from the 503, 1 - 1 from the broken body, then 3.
  server.serve("/atualizacoes/a.dat",
               {Reply::withStatus(503), Reply::ok(kAbc).cutAfter(1), Reply::ok(kAbc)});
  auto err = fetch("a.dat", sha256Of(kAbc));
  ASSERT_TRUE(err.ok()) << err.text;
  EXPECT_EQ(server.hits("/atualizacoes/a.dat"), 3);
  EXPECT_EQ(reportedSum(), 3);
  EXPECT_EQ(box.read("client/a.dat"), kAbc);
}

// One attempt against each kind of failure: the message, what is left on
// disk and whether the amounts reported were taken back.
TEST_F(DownloadTest, EachFailureHasItsMessage) {
  const std::string body(3000, 'q');
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* message;
    int64_t reportedAfter;  // the sum of all reported amounts
  };
  // Status 206 counts as a failure even with the whole body, since the request wants a complete
  // file. Amounts are taken back in every case but the last, where all 3000 bytes had arrived and
  // only the replacement failed.
  const Case cases[] = {
      {"status 500", [&] { server.serve("/atualizacoes/a.dat", Reply::withStatus(500, "oops")); },
       "O servidor falhou ao enviar a.dat (erro 500). Tente de novo mais tarde.", 0},
      {"status 206", [&] { server.serve("/atualizacoes/a.dat", Reply::withStatus(206, body)); },
       "Falha ao baixar a.dat. Verifique sua internet e tente de novo.", 0},
      {"body broke off",
       [&] { server.serve("/atualizacoes/a.dat", Reply::ok(body).cutAfter(1200)); },
       "A conexão caiu ao baixar a.dat. Tente de novo.", 0},
      {"side file cannot be opened",
       [&] {
         server.serve("/atualizacoes/a.dat", Reply::ok(body));
         // Writing a file below this name turns the side file's path into a folder, which cannot
         // be opened for writing.
         box.write("client/a.dat.part/blocker", "");
       },
       "Não foi possível gravar a.dat. Feche o jogo e verifique se a pasta não é somente leitura.",
       0},
      {"side file cannot be written",
       [&] {
         server.serve("/atualizacoes/a.dat", Reply::ok(body));
         makeDirs(box.path("client"));
         // On Linux /dev/full opens normally but fails each write with "no space left", so the
         // error arises while writing and not while opening. The parent folder has to exist before
         // the link can be made.
         ASSERT_EQ(symlink("/dev/full", dest("a.dat.part").c_str()), 0);
       },
       "Sem espaço ou sem permissão para gravar a.dat.", 0},
      {"destination cannot be replaced",
       [&] {
         server.serve("/atualizacoes/a.dat", Reply::ok(body));
         box.write("client/a.dat/inner.txt", "kept");
       },
       "Não foi possível substituir a.dat. Feche o jogo antes de atualizar.", 3000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    reported.clear();
    auto err = once("a.dat", sha256Of(body));
    EXPECT_EQ(err.text, c.message);
    EXPECT_EQ(reportedSum(), c.reportedAfter);
    for (auto n : reported) EXPECT_NE(n, 0);
    if (c.reportedAfter == 0 && !reported.empty()) {
      EXPECT_EQ(reported.back(), -(reportedSum() - reported.back())) << "one take-back at the end";
    }
    // The blocker case leaves its own folder at this path, so that one is exempt. For the
    // /dev/full case, exists() would follow a leftover link to the device, so passing means the
    // link is gone.
    if (!isDir(dest("a.dat.part"))) {
      EXPECT_FALSE(exists(dest("a.dat.part")));
    }
    EXPECT_TRUE(l.cache().snapshot().empty());
    std::error_code ec;
    // Each case plants different obstacles under the same names, so the folder is wiped before the
    // next one. The link to /dev/full is removed itself, not its target.
    fs::remove_all(toPath(box.path("client")), ec);
  }
}

TEST_F(DownloadTest, FolderInTheWayIsKeptWhole) {
  box.write("client/a.dat/inner.txt", "kept");
  server.serve("/atualizacoes/a.dat", Reply::ok(kAbc));
  auto err = fetch("a.dat", sha256Of(kAbc));
  EXPECT_EQ(err.text, "Não foi possível substituir a.dat. Feche o jogo antes de atualizar.");
  // A failed replacement is retried like other failures. Its bytes are not taken back, so three
  // attempts report 3 each, 9 in all for a 3-byte file.
  EXPECT_EQ(server.hits("/atualizacoes/a.dat"), 3);
  EXPECT_EQ(box.read("client/a.dat/inner.txt"), "kept");
  EXPECT_FALSE(box.exists("client/a.dat.part"));
  EXPECT_EQ(reported, (std::vector<int64_t>{3, 3, 3}));
}

TEST_F(DownloadTest, ServerDownFailsBeforeTouchingTheDisk) {
  server.stop();
  auto err = once("a.dat", sha256Of(kAbc));
  EXPECT_EQ(err.text, "Falha ao baixar a.dat. Verifique sua internet e tente de novo.");
  // The folder is created only once an answer has come, so a refused connection leaves no trace.
  EXPECT_FALSE(box.exists("client"));
}

}  // namespace
}  // namespace vdh
