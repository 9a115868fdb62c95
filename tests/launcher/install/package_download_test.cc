/*
 * Runs baixarClient against a scripted local server and compares what lands on disk, which Range
 * headers were sent and what was logged. A typical test describes a package, may leave a partial
 * file behind, scripts the replies and lets the download end. The finished file is P, the bytes in
 * progress are P.part, and P.part.json names the package those bytes belong to. A list of replies
 * is answered in order and its last entry then repeats, so a test that counts requests depends on
 * the order of the list.
 */
#include "launcher/install/package_download.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "base/files.h"
#include "formats/resume_record.h"
#include "support/install_rig.h"

namespace vdh {
namespace {

using std::chrono::milliseconds;
using test::Reply;

// Errors are compared by their whole text, which also tells the outcomes apart: kMudou for a body
// whose length is not the package's, kCaiu when the retries run out, kCorrompido when the hash
// differs.
const char* const kMudou =
    "O client no servidor mudou durante o download. Clique em Instalar client de novo.";
const char* const kCaiu =
    "A conexão caiu várias vezes. Clique em Instalar client para continuar de onde parou.";
const char* const kCorrompido =
    "O client baixado chegou corrompido e foi descartado. Clique em Instalar client para baixar "
    "de novo.";

class PackageDownload : public ::testing::Test {
 protected:
  // The body has 300 * 1024 = 307200 bytes, the number written out in the literal records and
  // Content-Range values below. The hash is given in capitals, so the tests that keep it also
  // depend on the download accepting either case.
  PackageDownload() : body(test::packageBytes(300 * 1024)) {
    pkg.Path = "cliente/pacote v1.zip";
    pkg.Size = static_cast<int64_t>(body.size());
    pkg.SHA256 = lowerToUpper(test::sha256Hex(body));
    makeDirs(rig.box.path("inst"));
    P = rig.box.path("inst/pacote v1.zip");
  }

  static std::string lowerToUpper(std::string s) {
    // toupper is undefined for negative values, hence the cast to unsigned char first.
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }
  // The server logs and routes the decoded path; on the wire it is pacote%20v1.zip.
  std::string url() const { return "/download/cliente/pacote v1.zip"; }
  std::string lowerHash() const { return test::sha256Hex(body); }

  // A pause left these bytes behind, with a record that names this package.
  void holdBytes(size_t n, std::string record = "") {
    writeFileDirect(P + ".part", body.substr(0, n));
    // Empty means the matching record, not a missing one. A test that wants none has to pass some
    // other text and delete the file afterwards.
    if (record.empty()) record = encodeResumeRecord({pkg.Size, lowerHash()});
    writeFileDirect(P + ".part.json", record);
  }

  // Blocks until the download ends. Calling it again with the same P is how a test resumes, since
  // what carries over is on disk.
  Error run(const CancelPtr& ctx = CancelContext::root()) {
    return baixarClient(rig.install(), ctx, P, pkg);
  }

  // Leaves P.part.json out on purpose: the record outlives a successful download.
  void expectInstalled() {
    EXPECT_EQ(readWholeFile(P).value, body);
    EXPECT_FALSE(exists(P + ".part"));
  }

  // -1 means no partial file, which keeps it apart from an empty one.
  int64_t heldSize() const {
    auto st = statFile(P + ".part");
    return st.ok() ? st.value.size : -1;
  }

  // One entry per request in order of arrival, "" where no Range was sent, so comparing the whole
  // list also checks the number of requests.
  std::vector<std::string> ranges() const {
    std::vector<std::string> out;
    for (auto& r : rig.server.requests(url())) out.push_back(r.range);
    return out;
  }

  // Pairs of phase and byte count: "conferindo" while held bytes are checked, "baixando" while new
  // ones arrive.
  std::vector<std::pair<std::string, int64_t>> meterEvents() const {
    std::vector<std::pair<std::string, int64_t>> out;
    for (auto& e : rig.log.named("onInstall")) {
      out.push_back({e.args[0].get<std::string>(), e.args[1].get<int64_t>()});
    }
    return out;
  }

  test::InstallRig rig;
  std::string body;
  ClientPkg pkg;
  std::string P;
};

TEST_F(PackageDownload, FreshDownloadIsVerifiedRenamedAndRecorded) {
  rig.server.serve(url(), Reply::ok(body));
  ASSERT_TRUE(run().ok());
  expectInstalled();
  EXPECT_EQ(ranges(), std::vector<std::string>{""});
  // The record holds the lower-cased hash although the manifest gave capitals.
  EXPECT_EQ(readWholeFile(P + ".part.json").value,
            "{\"size\":" + std::to_string(body.size()) + ",\"sha256\":\"" + lowerHash() + "\"}");
  auto ev = meterEvents();
  ASSERT_FALSE(ev.empty());
  EXPECT_EQ(ev.back(), std::make_pair(std::string("baixando"), pkg.Size));
  EXPECT_EQ(statFile(P + ".part.json").value.size > 0, true);
}

TEST_F(PackageDownload, PackageAddressComesFromTheManifestOnlyWhenItIsAWebAddress) {
  rig.server.serve("/espelho/p.zip", Reply::ok(body));
  rig.server.serve(url(), Reply::ok(body));
  struct Case {
    std::string given;
    std::string path;
  };
  const Case cases[] = {
      {rig.server.url("/espelho/p.zip"), "/espelho/p.zip"},
      {"HTTP://127.0.0.1:" + std::to_string(rig.server.port()) + "/espelho/p.zip", url()},
      {"", url()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    // Without the file of the previous case, expectInstalled can pass only on what this run wrote.
    removeFile(P);
    pkg.URL = c.given;
    // Hits add up over the cases, and two of them share url(), so the check is on the difference.
    int before = rig.server.hits(c.path);
    ASSERT_TRUE(run().ok());
    EXPECT_EQ(rig.server.hits(c.path), before + 1);
    expectInstalled();
  }
}

TEST_F(PackageDownload, ResumesWithRangeAfterAPause) {
  rig.server.serve(url(), {Reply::ok(body).stallAt(100000), Reply::ok(body)});
  auto ctx = CancelContext::root();
  // The first reply goes silent after 100000 bytes, so the download needs its own thread while the
  // test watches the file and cancels.
  auto first = std::async(std::launch::async, [&] { return run(ctx); });
  // Waiting for the exact size fixes the offset of the second request. It also requires received
  // bytes to reach the file while the download still runs.
  ASSERT_TRUE(test::waitFor([&] { return heldSize() == 100000; }));
  ctx->cancel();
  ASSERT_EQ(first.wait_for(std::chrono::seconds(2)), std::future_status::ready)
      << "cancelling must interrupt the request in flight";
  EXPECT_TRUE(first.get().is(ErrorKind::Cancelled));
  EXPECT_EQ(heldSize(), 100000);
  EXPECT_TRUE(exists(P + ".part.json"));

  // Drops the events of the paused run, so that front() below is the first event of the resumed
  // one.
  rig.log.clear();
  ASSERT_TRUE(run().ok());
  expectInstalled();
  EXPECT_EQ(ranges(), (std::vector<std::string>{"", "bytes=100000-"}));
  auto ev = meterEvents();
  ASSERT_GE(ev.size(), 2u);
  // The hash covers the whole file, so the 100000 bytes held are gone over before new ones are
  // added.
  EXPECT_EQ(ev.front(), std::make_pair(std::string("conferindo"), int64_t{100000}));
  EXPECT_EQ(ev.back(), std::make_pair(std::string("baixando"), pkg.Size));
}

TEST_F(PackageDownload, WithoutAHashResumesButChecksNothing) {
  pkg.SHA256 = "";
  body[5] ^= 1;  // nothing can tell: there is no hash to compare
  writeFileDirect(P + ".part", body.substr(0, 1000));
  // The record has to carry the empty hash as well. holdBytes would write a real one, which no
  // longer matches the package and would discard the 1000 bytes.
  writeFileDirect(P + ".part.json", encodeResumeRecord({pkg.Size, ""}));
  rig.server.serve(url(), Reply::ok(body));
  ASSERT_TRUE(run().ok());
  expectInstalled();
  EXPECT_EQ(ranges(), std::vector<std::string>{"bytes=1000-"});
  // With no hash there is nothing to check the held bytes against, so the "conferindo" phase is
  // absent.
  for (auto& e : meterEvents()) EXPECT_EQ(e.first, "baixando");
}

// The answer is the whole body although bytes from 50000 on were asked for. Appending it would
// give 357200 bytes, so writing has to begin again at zero, within the same request.
TEST_F(PackageDownload, AServerThatIgnoresRangeRestartsWithinTheChunk) {
  holdBytes(50000);
  rig.server.serve(url(), Reply::ok(body).ignoreRange());
  ASSERT_TRUE(run().ok());
  expectInstalled();
  EXPECT_EQ(ranges(), std::vector<std::string>{"bytes=50000-"});
}

TEST_F(PackageDownload, StaleResumeRecordsDiscardThePartialFile) {
  const std::string good = encodeResumeRecord({pkg.Size, lowerHash()});
  struct Case {
    const char* name;
    std::string record;  // "" = no record at all
  };
  // Each record departs from the good one in one way. The first shows that the record is compared
  // exactly: capitals are fine in the manifest but not here.
  const Case cases[] = {
      {"upper-case hash", encodeResumeRecord({pkg.Size, lowerToUpper(lowerHash())})},
      {"other size", encodeResumeRecord({pkg.Size + 1, lowerHash()})},
      {"other hash", encodeResumeRecord({pkg.Size, std::string(64, 'a')})},
      {"not JSON", "{size:1"},
      {"wrong types", R"({"size":"307200","sha256":1})"},
      {"missing", ""},
  };
  rig.server.serve(url(), Reply::ok(body));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    removeFile(P);
    // The "x" keeps holdBytes from writing the matching record, which would make the 70000 bytes
    // valid.
    holdBytes(70000, "x");
    if (c.record.empty()) {
      removeFile(P + ".part.json");
    } else {
      writeFileDirect(P + ".part.json", c.record);
    }
    int before = rig.server.hits(url());
    ASSERT_TRUE(run().ok());
    expectInstalled();
    // The request list spans all cases, so `before` is the index of this run's first request. An
    // empty range there means the held bytes were dropped.
    EXPECT_EQ(rig.server.requests(url()).at(before).range, "");
    EXPECT_EQ(readWholeFile(P + ".part.json").value, good);
  }
}

TEST_F(PackageDownload, APartialFileLongerThanThePackageStartsOver) {
  // Called for its record, which matches. The next line then puts 307205 bytes in the partial
  // file, so its length is the one reason left to start over.
  holdBytes(0);
  writeFileDirect(P + ".part", body + "extra");
  rig.server.serve(url(), Reply::ok(body));
  ASSERT_TRUE(run().ok());
  expectInstalled();
  EXPECT_EQ(ranges(), std::vector<std::string>{""});
}

// All 307200 bytes are held, so what remains is the hash check and the rename.
TEST_F(PackageDownload, AFullyHeldPackageSendsNoRequest) {
  holdBytes(body.size());
  ASSERT_TRUE(run().ok());
  expectInstalled();
  EXPECT_EQ(rig.server.hits(url()), 0);
  EXPECT_EQ(meterEvents().front().first, "conferindo");
}

TEST_F(PackageDownload, AHashMismatchDiscardsTheBytesButKeepsTheRecord) {
  holdBytes(body.size());
  std::string bad = body;
  // One flipped bit leaves the length right, so the hash alone can catch it. Had the bytes been
  // kept, the next run would find a full file and fail in the same way.
  bad[1000] ^= 1;
  writeFileDirect(P + ".part", bad);
  Error e = run();
  EXPECT_EQ(e.text, kCorrompido);
  EXPECT_FALSE(exists(P + ".part"));
  EXPECT_FALSE(exists(P));
  EXPECT_TRUE(exists(P + ".part.json"));
}

TEST_F(PackageDownload, A416DeletesThePartialFileAndAsksForEverything) {
  holdBytes(1000);
  // The first wait is one step long. A whole second gives the message a round number, at the price
  // of a test that takes that second.
  rig.l.setup().timings.packageBackoffStep = milliseconds(1000);
  rig.server.serve(url(), {Reply::withStatus(416), Reply::ok(body)});
  ASSERT_TRUE(run().ok());
  expectInstalled();
  EXPECT_EQ(ranges(), (std::vector<std::string>{"bytes=1000-", ""}));
  EXPECT_EQ(rig.log.texts("onStage"),
            std::vector<std::string>{"A conexão caiu. Tentando de novo em 1 s…"});
}

TEST_F(PackageDownload, RetryableAnswersAreRetriedFromTheBytesHeld) {
  struct Case {
    const char* name;
    Reply first;
  };
  // The wrong Content-Range starts at 0 where 1000 was asked for, so its body must not be
  // appended. The early end delivers 20000 good bytes after the 1000 held, and the retry asks from
  // 21000.
  const Case cases[] = {
      {"wrong Content-Range", Reply::ok(body).header("Content-Range", "bytes 0-99/307200")},
      {"busy 429", Reply::withStatus(429)},
      {"busy 503", Reply::withStatus(503)},
      {"other status", Reply::withStatus(500)},
      {"early end", Reply::ok(body).cutAfter(20000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    removeFile(P);
    holdBytes(1000);
    rig.server.serve(url(), {c.first, Reply::ok(body)});
    int before = rig.server.hits(url());
    ASSERT_TRUE(run().ok());
    expectInstalled();
    auto reqs = rig.server.requests(url());
    // Exactly two requests per case: the failed one and the retry that completes.
    ASSERT_EQ(reqs.size(), static_cast<size_t>(before + 2));
    EXPECT_EQ(reqs[before].range, "bytes=1000-");
    // The early end kept what arrived: the retry asks from there.
    EXPECT_EQ(reqs[before + 1].range,
              std::string(c.name) == "early end" ? "bytes=21000-" : "bytes=1000-");
  }
}

TEST_F(PackageDownload, FinalAnswersEndTheDownloadAtOnce) {
  struct Case {
    const char* name;
    Reply reply;
    const char* message;
  };
  // The second reply has 307201 bytes. It is refused on its length before the partial file is cut,
  // which is why the 1000 bytes survive a whole answer here but not in the test where the server
  // ignores Range.
  const Case cases[] = {
      {"not found", Reply::withStatus(404),
       "O client não está disponível no servidor agora. Tente mais tarde."},
      {"whole answer of another length", Reply::ok(body + "x").ignoreRange(), kMudou},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    holdBytes(1000);
    rig.server.serve(url(), c.reply);
    int before = rig.server.hits(url());
    EXPECT_EQ(run().text, c.message);
    EXPECT_EQ(rig.server.hits(url()), before + 1);
    EXPECT_EQ(heldSize(), 1000) << "what was held stays";
  }
}

// With no length announced there is nothing to refuse up front; the bytes that arrive and their
// hash decide.
TEST_F(PackageDownload, AWholeAnswerWithoutLengthIsAccepted) {
  rig.server.serve(url(), Reply::ok(body).withoutLength());
  ASSERT_TRUE(run().ok());
  expectInstalled();
}

TEST_F(PackageDownload, ABodyPastThePackageSizeIsNotWritten) {
  // The package claims 307190 bytes and the server sends 307200. Without a length or a hash, the
  // surplus shows only while reading, and the partial file must not grow past the claimed size.
  pkg.Size = static_cast<int64_t>(body.size()) - 10;
  pkg.SHA256 = "";
  rig.server.serve(url(), Reply::ok(body).withoutLength());
  EXPECT_EQ(run().text, kMudou);
  EXPECT_LE(heldSize(), pkg.Size);
  EXPECT_FALSE(exists(P));
}

TEST_F(PackageDownload, AStalledConnectionIsCutAndResumed) {
  rig.l.setup().timings.packageStall = milliseconds(300);
  rig.server.serve(url(), {Reply::ok(body).stallAt(64000), Reply::ok(body)});
  ASSERT_TRUE(run().ok());
  expectInstalled();
  EXPECT_EQ(ranges(), (std::vector<std::string>{"", "bytes=64000-"}));
  // A single message means a single wait: the stall counted as one failure and the retry finished.
  EXPECT_EQ(rig.log.texts("onStage").size(), 1u);
}

TEST_F(PackageDownload, ASlowButSteadyConnectionIsNotCut) {
  rig.l.setup().timings.packageStall = milliseconds(300);
  // 307200 bytes in pieces of 65536 make five pieces spread over some 600 ms, twice the stall
  // time. The limit therefore applies to the lack of progress, not to the whole transfer.
  rig.server.serve(url(), Reply::ok(body).drip(64 * 1024, milliseconds(150)));
  ASSERT_TRUE(run().ok());
  expectInstalled();
  EXPECT_EQ(rig.server.hits(url()), 1);
}

TEST_F(PackageDownload, NineFailuresWithoutABytesEndItAfterGrowingWaits) {
  const auto step = milliseconds(25);
  rig.l.setup().timings.packageBackoffStep = step;
  rig.server.serve(url(), Reply::withStatus(503));
  EXPECT_EQ(run().text, kCaiu);
  auto reqs = rig.server.requests(url());
  ASSERT_EQ(reqs.size(), 9u);
  // Wait k lasts at least k steps: 25 ms, 50 ms and so on up to 200 ms. The ninth failure ends the
  // run with no wait after it, hence eight messages for nine requests.
  for (size_t k = 1; k < reqs.size(); ++k) {
    EXPECT_GE(reqs[k].at - reqs[k - 1].at, step * static_cast<int>(k)) << "wait " << k;
  }
  EXPECT_EQ(rig.log.texts("onStage").size(), 8u);
}

TEST_F(PackageDownload, OneByteBetweenFailuresStartsTheCountAgain) {
  std::vector<Reply> replies(3, Reply::withStatus(503));
  replies.push_back(Reply::ok(body).cutAfter(1));
  replies.push_back(Reply::withStatus(503));
  // The closing 503 goes on answering, which supplies the failures after the one-byte reply.
  rig.server.serve(url(), replies);
  EXPECT_EQ(run().text, kCaiu);
  // Three failures, one chunk with a byte (count back to 1), then eight more.
  EXPECT_EQ(rig.server.hits(url()), 12);
  EXPECT_EQ(heldSize(), 1);
}

TEST_F(PackageDownload, CancellingDuringAWaitReturnsAtOnce) {
  // A 20 s wait far outlasts the 2 s limit below, so a wait that ignored the cancel would fail the
  // test.
  rig.l.setup().timings.packageBackoffStep = milliseconds(20000);
  rig.server.serve(url(), Reply::withStatus(503));
  auto ctx = CancelContext::root();
  auto result = std::async(std::launch::async, [&] { return run(ctx); });
  // The message is logged ahead of the wait, so its arrival shows that the request is over and the
  // download is about to wait or waiting.
  ASSERT_TRUE(test::waitFor([&] { return !rig.log.texts("onStage").empty(); }));
  EXPECT_EQ(rig.log.texts("onStage")[0], "A conexão caiu. Tentando de novo em 20 s…");
  ctx->cancel();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  EXPECT_TRUE(result.get().is(ErrorKind::Cancelled));
}

TEST_F(PackageDownload, CancellingDuringTheRecheckStopsIt) {
  // One byte is missing, so a recheck that ran through would go on to the server; zero hits show
  // it stopped earlier.
  holdBytes(body.size() - 1);
  auto ctx = CancelContext::root();
  ctx->cancel();
  EXPECT_TRUE(run(ctx).is(ErrorKind::Cancelled));
  EXPECT_EQ(rig.server.hits(url()), 0);
  EXPECT_EQ(heldSize(), pkg.Size - 1);
}

TEST_F(PackageDownload, FreeSpaceIsCheckedBeforeAnyRequest) {
  constexpr int64_t GiB = int64_t{1} << 30;
  pkg.Size = 2 * GiB;
  pkg.SHA256 = "";
  // The free space is a fixed number, so no disk of a given size is needed. The volume name still
  // comes from the real system because it differs between machines.
  rig.desktop.fixedSpace = uint64_t{GiB};
  EXPECT_EQ(run().text,
            "Espaço insuficiente em " + rig.desktop.real.volumeName(P) +
                ": são necessários cerca de 5.4 GB livres e há 1.0 GB. Libere espaço ou escolha "
                "outra pasta.");
  EXPECT_EQ(rig.server.hits(url()), 0);

  // The unpacked size, when given, replaces the estimate.
  pkg.Unpacked = 3 * GiB;
  // 2 GiB of package, 3 GiB unpacked and 1 GiB on top make 6 GiB. One byte less is refused, though
  // both figures round to 6.0 in the message.
  rig.desktop.fixedSpace = uint64_t{6 * GiB - 1};
  EXPECT_EQ(run().text,
            "Espaço insuficiente em " + rig.desktop.real.volumeName(P) +
                ": são necessários cerca de 6.0 GB livres e há 6.0 GB. Libere espaço ou escolha "
                "outra pasta.");

  // Bytes already held need no more room: with them the same space suffices,
  // and the download goes on to the server.
  holdBytes(1000);
  // holdBytes wrote the hash of body, but this package has none, so the record is replaced to keep
  // the 1000 bytes valid.
  writeFileDirect(P + ".part.json", encodeResumeRecord({pkg.Size, ""}));
  // The need falls by the 1000 bytes held to exactly what is free, so equality passes. The answer
  // then comes from the server, which has nothing scripted for this path.
  rig.desktop.fixedSpace = uint64_t{6 * GiB - 1000};
  EXPECT_EQ(run().text, "O client não está disponível no servidor agora. Tente mais tarde.");
}

// A system that cannot tell its free space must not block the download.
TEST_F(PackageDownload, UnknownFreeSpaceSkipsTheCheck) {
  rig.desktop.unknownSpace = true;
  rig.server.serve(url(), Reply::ok(body));
  ASSERT_TRUE(run().ok());
  expectInstalled();
}

TEST_F(PackageDownload, AnAddressThatCannotBeRequestedIsFinal) {
  // The address lacks a scheme. Getting the settings message instead of kCaiu shows that the error
  // did not go through the retries.
  rig.l.setup().settings.server = "q4vordhelm.com.br";
  EXPECT_EQ(run().text, "Endereço do servidor inválido no launcher.ini.");
}

}  // namespace
}  // namespace vdh
