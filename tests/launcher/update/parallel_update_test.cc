// The update run fetching several files at once, against the loopback test
// server: start order, the summed and thinned progress, a failure that stops
// the rest, connections kept open, and one at a time as it always was.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "base/files.h"
#include "launcher/session/download_rule.h"
#include "launcher/session/launcher.h"
#include "launcher/update/update_run.h"
#include "platform/linux/http_curl.h"
#include "ports/http_cap.h"
#include "ports/sha256.h"
#include "support/sandbox.h"
#include "support/sha256_of.h"
#include "support/test_platform.h"
#include "support/test_server.h"
#include "support/update_fixture.h"

namespace vdh {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::ev;
using test::Reply;

using test::sha256Of;

std::string fileName(int i) {
  return "Maps/f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".unr";
}

class ParallelUpdateTest : public test::UpdateFixture {
 protected:
  ParallelUpdateTest() { l.setup().timings.manifestLimit = 2000ms; }

  // `count` files the client lacks, each `size` bytes, served by `reply`.
  std::vector<std::string> publishMissing(int count, size_t size,
                                          const std::function<Reply(const std::string&)>& reply) {
    Json list = Json::array();
    std::vector<std::string> contents;
    for (int i = 0; i < count; ++i) {
      std::string content(size, static_cast<char>('a' + i % 26));
      content.replace(0, std::min(size, std::to_string(i).size()), std::to_string(i));
      list.push_back({{"path", fileName(i)},
                      {"size", static_cast<int64_t>(content.size())},
                      {"sha256", sha256Of(content)}});
      server.serve("/atualizacoes/" + fileName(i), reply(content));
      contents.push_back(content);
    }
    server.serve("/api/launcher", Reply::ok(Json{{"files", list}}.dump()));
    return contents;
  }

  int fileHits() const {
    int n = 0;
    for (const auto& r : server.requests()) n += r.path.starts_with("/atualizacoes/") ? 1 : 0;
    return n;
  }
};

// Exactly the configured number of downloads run at once (fewer when fewer
// files are left), and each stage names the file it starts, numbered in start order.
TEST_F(ParallelUpdateTest, StartsAsManyAtOnceAsConfiguredNumberedInStartOrder) {
  struct Case {
    int downloads;
    int files;
    int atOnce;
  };
  const Case cases[] = {{1, 5, 1}, {4, 10, 4}, {16, 6, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.downloads);
    l.setup().settings.downloads = c.downloads;
    std::error_code ec;
    fs::remove_all(toPath(box.path("client/Maps")), ec);
    // Every answer holds back after its first bytes for a while.
    publishMissing(c.files, 64,
                   [](const std::string& s) { return Reply::ok(s).stallAt(8, 300ms); });
    events.clear();
    const int hitsBefore = fileHits();
    std::thread run([this] { update(updateContextOf(l), false); });
    EXPECT_TRUE(server.waitForStalls(c.atOnce));
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(fileHits() - hitsBefore, c.atOnce) << "no more than the count start";
    run.join();

    std::vector<std::string> stages;
    for (const auto& e : events.named("onStage")) stages.push_back(e.args[0]);
    std::vector<std::string> want{"Consultando atualizações…"};
    if (c.downloads > 1)
      want.push_back("Baixando " + std::to_string(c.files) + " arquivo(s), 1 KB…");
    for (int i = 0; i < c.files; ++i) {
      want.push_back("Baixando " + std::to_string(i + 1) + " de " + std::to_string(c.files) + ": " +
                     fileName(i));
    }
    EXPECT_EQ(stages, want);
    EXPECT_EQ(events.lines().back(),
              ev("onDone", true,
                 "Atualização concluída: " + std::to_string(c.files) + " arquivo(s) atualizados."));
  }
}

// The page hears the sum over every file, at most once per gate plus the last,
// with the count under way while there are several.
TEST_F(ParallelUpdateTest, ProgressIsTheSumThinnedToTheGate) {
  l.setup().settings.downloads = 4;
  l.setup().timings.downloadGate = 100ms;
  const size_t size = 64 * 1024;
  // Slow enough that the pass lasts several gates, delivering many small pieces.
  auto contents =
      publishMissing(8, size, [](const std::string& s) { return Reply::ok(s).drip(4096, 15ms); });
  update(updateContextOf(l), false);
  ASSERT_EQ(events.lines().back(),
            ev("onDone", true, "Atualização concluída: 8 arquivo(s) atualizados."));
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(box.read("client/" + fileName(i)), contents[static_cast<size_t>(i)]);

  auto progress = events.named("onProgress");
  ASSERT_GE(progress.size(), 3u);
  const int64_t total = 8 * static_cast<int64_t>(size);
  EXPECT_EQ(progress.back().args, Json::array({total, total}));
  EXPECT_LE(progress.size(), 20u) << "hundreds of pieces, a few events";
  bool sawSeveral = false;
  for (size_t i = 0; i + 1 < progress.size(); ++i) {
    const auto& e = progress[i];
    EXPECT_LE(e.args[0].get<int64_t>(), progress[i + 1].args[0].get<int64_t>());
    EXPECT_EQ(e.args[1], total);
    if (e.args.size() == 3) {
      EXPECT_GE(e.args[2].get<int>(), 2);
      EXPECT_LE(e.args[2].get<int>(), 4);
      sawSeveral = true;
    }
    // The last one may follow at once; the others keep the gate.
    if (i + 2 < progress.size()) {
      EXPECT_GE(progress[i + 1].at - e.at, 95ms) << i;
    }
  }
  EXPECT_TRUE(sawSeveral);
}

// File 1 is missing on the server. Files 2 to 4 are under way, stalled, when
// it fails for good: they are cancelled, their side files go, nothing else
// starts, and the run ends at once with file 1's message. File 0, finished
// before, stays in place and in the cache.
TEST_F(ParallelUpdateTest, FailureCancelsTheFilesUnderWayAndStartsNoOther) {
  l.setup().settings.downloads = 4;
  auto contents =
      publishMissing(6, 4096, [](const std::string& s) { return Reply::ok(s).stallAt(1000); });
  server.serve("/atualizacoes/" + fileName(0), Reply::ok(contents[0]));
  server.serve("/atualizacoes/" + fileName(1),
               {Reply::ok("x").delayHeaders(300ms), Reply::withStatus(404)});
  const auto started = Clock::now();
  update(updateContextOf(l), false);
  EXPECT_LT(Clock::now() - started, 3s) << "stalled downloads do not hold the run";

  EXPECT_EQ(events.lines().back(),
            ev("onDone", false,
               "Falha ao baixar " + fileName(1) + ". Verifique sua internet e tente de novo."));
  EXPECT_EQ(server.hits("/atualizacoes/" + fileName(1)), 3);
  EXPECT_EQ(server.hits("/atualizacoes/" + fileName(5)), 0);
  EXPECT_EQ(box.read("client/" + fileName(0)), contents[0]);
  EXPECT_EQ(l.cache().snapshot().count("Maps\\f00.unr"), 1u);
  for (int i = 1; i < 6; ++i) {
    EXPECT_FALSE(box.exists("client/" + fileName(i))) << i;
    EXPECT_FALSE(box.exists("client/" + fileName(i) + ".part")) << i;
  }
  auto progress = events.named("onProgress");
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().args[0], 4096) << "what the cancelled files held is taken back";
}

// A manifest naming one file twice: the second waits for the first instead of
// writing into the same side file, so neither attempt is spoiled.
TEST_F(ParallelUpdateTest, SameFileTwiceIsFetchedInTurn) {
  l.setup().settings.downloads = 4;
  const std::string content(16 * 1024, 'd');
  Json entry = {{"path", "Maps/dup.unr"}, {"size", 16 * 1024}, {"sha256", sha256Of(content)}};
  Json other = {{"path", "Maps/other.unr"}, {"size", 1}, {"sha256", sha256Of("o")}};
  server.serve("/api/launcher", Reply::ok(Json{{"files", {entry, entry, other}}}.dump()));
  server.serve("/atualizacoes/Maps/dup.unr", Reply::ok(content).drip(2048, 20ms));
  server.serve("/atualizacoes/Maps/other.unr", Reply::ok("o"));
  update(updateContextOf(l), false);
  EXPECT_EQ(events.lines().back(),
            ev("onDone", true, "Atualização concluída: 3 arquivo(s) atualizados."));
  EXPECT_EQ(server.hits("/atualizacoes/Maps/dup.unr"), 2) << "no attempt was lost";
  EXPECT_EQ(box.read("client/Maps/dup.unr"), content);
  auto dups = server.requests("/atualizacoes/Maps/dup.unr");
  ASSERT_EQ(dups.size(), 2u);
  EXPECT_GE(dups[1].at - dups[0].at, 100ms) << "the second started after the first ended";
}

// A low cap shared by several downloads still feeds each of them often enough
// for the stall rule, and the floor rate follows each one's share of the cap
// (2 KiB/s here, under the 4 KiB/s floor of an uncapped download): none is
// ended for receiving too little.
TEST_F(ParallelUpdateTest, LowCapSharedByAllKeepsEveryDownloadAlive) {
  l.setup().settings.downloads = 4;
  l.setup().settings.limiteKbps = 8;
  l.setup().timings.downloadStall = 1000ms;
  l.setup().timings.downloadFloorWindow = 1000ms;
  l.setHttp(
      capBandwidth(newHttpClient(l.timings().httpClient()), capBytesPerSecond(l.setup().settings)));
  publishMissing(4, 6 * 1024, [](const std::string& s) { return Reply::ok(s); });
  const auto start = Clock::now();
  update(updateContextOf(l), false);
  EXPECT_EQ(events.lines().back(),
            ev("onDone", true, "Atualização concluída: 4 arquivo(s) atualizados."));
  EXPECT_EQ(fileHits(), 4) << "no attempt was ended and tried again";
  EXPECT_GE(Clock::now() - start, 2s) << "24 KiB at 8 KiB/s";
}

// Connections are kept and reused: no more are opened than run at once.
TEST_F(ParallelUpdateTest, ReusesKeptConnections) {
  server.keepAlive(true);
  l.setup().settings.downloads = 4;
  publishMissing(24, 2048, [](const std::string& s) { return Reply::ok(s); });
  update(updateContextOf(l), false);
  ASSERT_EQ(events.lines().back(),
            ev("onDone", true, "Atualização concluída: 24 arquivo(s) atualizados."));
  std::set<int> ports;
  for (const auto& r : server.requests()) {
    if (r.path.starts_with("/atualizacoes/")) ports.insert(r.remotePort);
  }
  EXPECT_LE(ports.size(), 4u);
}

// One at a time: a stage per file, then every amount as it lands, a broken
// attempt taken back, no preview and no count.
TEST_F(ParallelUpdateTest, OneAtATimeRaisesEveryEventAsBefore) {
  l.setup().settings.downloads = 1;
  auto contents = publishMissing(3, 5, [](const std::string& s) { return Reply::ok(s); });
  server.serve("/atualizacoes/" + fileName(1),
               {Reply::ok(contents[1]).cutAfter(2), Reply::ok(contents[1])});
  update(updateContextOf(l), false);
  const std::vector<std::string> want{
      ev("onStage", "Consultando atualizações…"),
      ev("onCheck", 1, 3, fileName(0)),
      ev("onCheck", 3, 3, fileName(2)),
      ev("onStage", "Baixando 1 de 3: " + fileName(0)),
      ev("onProgress", 5, 15),
      ev("onStage", "Baixando 2 de 3: " + fileName(1)),
      ev("onProgress", 7, 15),
      ev("onProgress", 5, 15),
      ev("onProgress", 10, 15),
      ev("onStage", "Baixando 3 de 3: " + fileName(2)),
      ev("onProgress", 15, 15),
      ev("onDone", true, "Atualização concluída: 3 arquivo(s) atualizados.")};
  EXPECT_EQ(events.lines(), want);
}

}  // namespace
}  // namespace vdh
