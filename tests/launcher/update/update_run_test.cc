/*
 * Runs the launcher's update against a local test server and compares the exact events the page
 * receives, together with the files on disk, the saved hash cache and the server's hit counts.
 * Most tests call publish(), which sets the server's files and manifest and the client's copies in
 * one go, then run(), which returns the events of that run alone. A launcher entry has to be
 * prepared with publishLauncher() before it is handed to publish(). Time limits are shortened in
 * the fixture, and the cache's hasher is replaced by one that counts.
 */
#include "launcher/update/update_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "base/files.h"
#include "launcher/session/launcher.h"
#include "platform/linux/http_curl.h"
#include "ports/sha256.h"
#include "support/sandbox.h"
#include "support/sha256_of.h"
#include "support/test_platform.h"
#include "support/test_server.h"
#include "support/update_fixture.h"

namespace vdh {
namespace {

using namespace std::chrono_literals;
using test::ev;
using test::Reply;

using test::sha256Of;

const std::string kConsulting = ev("onStage", "Consultando atualizações…");
// Ends a run that had nothing to download; after downloads, onDone carries the number of files
// instead.
const std::string kUpToDate = ev("onDone", true, "Seu client está atualizado.");
const std::string kSelfUpdating = ev("onStage", "Atualizando o launcher…");
// For a server that gave no usable answer: no connection, an error status, or headers later than
// the limit.
const std::string kNoServer = ev(
    "onDone", false,
    "Não foi possível falar com o servidor de atualizações. Verifique sua internet ou tente mais "
    "tarde.");
// For an answer that did begin but whose body is not a whole, well-typed manifest.
const std::string kIncomplete =
    ev("onDone", false, "A lista de atualizações veio incompleta. Tente de novo.");

const std::string kOldBuild = "#!/bin/sh\nexit 0\n";
// The new build proves that it ran, and where.
const std::string kNewBuild = "#!/bin/sh\npwd > started-in\n";

// One file as the server has it and as the client has it. With the defaults the client's copy is
// current; a third argument makes it stale, and false as the fourth leaves it missing. An empty
// onDisk means "same as content", so an empty file on disk cannot be asked for this way.
struct Published {
  Published(std::string p, std::string c, std::string d = "", bool here = true)
      : path(std::move(p)), content(std::move(c)), onDisk(std::move(d)), present(here) {}

  std::string path;     // as the manifest gives it
  std::string content;  // what the server serves
  std::string onDisk;   // what the client holds, when not the content itself
  bool present;         // false: missing from the client
};

// Holds the steps that the tests share. Server replies, client files and the hash cache last
// through a test, so a second run() sees what the first one left behind.
class UpdateRunTest : public test::UpdateFixture {
 protected:
  UpdateRunTest() {
    runAs(kOldBuild);
    l.setup().timings.manifestLimit = 1000ms;  // under the "late headers" case's 1500 ms
    // Counts the files really read while still giving true hashes, which is how the tests tell a
    // cache hit from a fresh read.
    l.cache().setHasher([this](InFile& in, int64_t size) {
      ++hashed;
      return fileHash(platform.createSha256, in, size);
    });
  }

  // Serves the files and a manifest that lists them, with `extra` members merged in.
  void publish(const std::vector<Published>& files, Json extra = Json::object()) {
    Json list = Json::array();
    for (const auto& f : files) {
      list.push_back({{"path", f.path},
                      {"size", static_cast<int64_t>(f.content.size())},
                      {"sha256", sha256Of(f.content)}});
      std::string url = "/atualizacoes/" + f.path;
      // Addresses use forward slashes whatever the manifest uses: "Maps\b.unr" is served at
      // /atualizacoes/Maps/b.unr.
      for (auto& c : url) c = c == '\\' ? '/' : c;
      server.serve(url, Reply::ok(f.content));
      // Also overwrites a copy that an earlier step of the test left there. With `present` false
      // nothing is written, but an existing file is not removed either.
      if (f.present) box.write("client/" + f.path, f.onDisk.empty() ? f.content : f.onDisk);
    }
    Json manifest = {{"files", list}};
    // Merged last, so a "files" member in `extra` would replace the list built above.
    for (auto& [k, v] : extra.items()) manifest[k] = v;
    server.serve("/api/launcher", Reply::ok(manifest.dump()));
  }

  // Build and hash are given apart so that a test can serve bytes that do not match. The size
  // stays 1 whatever the build's length, and self-updates still succeed with it: the hash decides.
  void publishLauncher(const std::string& build, const std::string& sha) {
    server.serve("/launcher/Vordhelm-Launcher", Reply::ok(build));
    launcherEntry = {{"path", "Vordhelm-Launcher"}, {"size", 1}, {"sha256", sha}};
  }

  // With `full` set, the run hashes files even when the cache knows them. The call returns when
  // the run is over, so the events are complete by then.
  std::vector<std::string> run(bool full = false) {
    events.clear();
    update(updateContextOf(l), full);
    EXPECT_FALSE(l.work().isWorking());
    return events.lines();
  }

  // Once the files downloaded so far are flushed, as the launcher saves it then.
  Json savedCache() {
    l.flushes().drain();
    // The false turns off exceptions: a missing or broken file gives a discarded value, and the
    // test fails on its own check instead of on a throw.
    return Json::parse(box.read("data/arquivos.json"), nullptr, false);
  }

  // Atomic because a full check calls the hasher from several tasks at once.
  std::atomic<int> hashed{0};
  Json launcherEntry;
};

TEST_F(UpdateRunTest, UpToDateClientIsVerifiedThroughTheCache) {
  publish({{"System/a.u", "abc"}, {"Maps\\b.unr", "xyz"}});
  const std::vector<std::string> want{kConsulting, ev("onCheck", 1, 2, "System/a.u"),
                                      ev("onCheck", 2, 2, "Maps\\b.unr"), kUpToDate};
  EXPECT_EQ(run(), want);
  EXPECT_EQ(hashed, 2);
  Json saved = savedCache();
  // The cache's keys use backslashes: the manifest's "System/a.u" is stored as "System\a.u".
  EXPECT_EQ(saved["System\\a.u"]["hash"], sha256Of("abc"));
  EXPECT_EQ(saved["Maps\\b.unr"]["size"], 3);

  EXPECT_EQ(run(), want);
  EXPECT_EQ(hashed, 2) << "an unchanged client is not read again";

  EXPECT_EQ(run(true), want);
  // Two from the first run, none from the second, two from this one.
  EXPECT_EQ(hashed, 4) << "a full check hashes every file again";
}

// The cache vouches for the files of the folder it was recorded in only: a
// client installed into another folder with the data folder kept, whose file
// has the name, size and time of one recorded, is read again, and a forged one
// replaced, whether the cache is the one in memory, the one read back from
// arquivos.json or one written by an older launcher, which names no folder.
TEST_F(UpdateRunTest, CacheVouchesOnlyForTheFolderItWasRecordedIn) {
  publish({{"System/a.u", "abc"}});
  EXPECT_EQ(run().back(), kUpToDate);
  l.cache().load(box.path("data/arquivos.json"));
  EXPECT_EQ(run().back(), kUpToDate);
  // Still the one read of the first run, although the cache has since been replaced by the one on
  // disk.
  EXPECT_EQ(hashed, 1) << "read back, it still holds for its folder";

  const std::string file = box.path("data/arquivos.json");
  const struct {
    const char* name;
    std::function<void()> arrange;
  } cases[] = {
      {"in memory", [] {}},
      {"read back", [&] { l.cache().load(file); }},
      {"written by an older launcher",
       [&] {
         // Drops the member that ties the cache to its folder and keeps the entries for the files.
         Json doc = Json::parse(box.read("data/arquivos.json"));
         doc.erase(":launcher");
         box.write("data/arquivos.json", doc.dump());
         l.cache().load(file);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The round before ended on the other folder, so the cache is first recorded for this one
    // again.
    l.setClientDir(box.path("client"));
    EXPECT_EQ(run().back(), kUpToDate);
    std::error_code ec;
    // Removes the a.u that the round before repaired; the forged one is then written into a fresh
    // folder.
    fs::remove_all(toPath(box.path("other")), ec);
    box.write("other/system/q4.exe", "game");
    // Without vdh_client.ini the folder would count as having no client, and the run would end in
    // an offer to install.
    box.write("other/system/vdh_client.ini", "");
    // "xyz" has the three bytes of "abc", and the next line copies the time to the nanosecond, so
    // reading the file is the one way to tell them apart.
    const std::string forged = box.write("other/System/a.u", "xyz");
    ASSERT_TRUE(setFileTimeNs(forged, statFile(box.path("client/System/a.u")).value.mtimeNs));
    // Before the folder changes, since the case sets the state in which the cache meets the new
    // folder.
    c.arrange();
    l.setClientDir(box.path("other"));
    EXPECT_EQ(run().back(), ev("onDone", true, "Atualização concluída: 1 arquivo(s) atualizados."));
    EXPECT_EQ(box.read("other/System/a.u"), "abc");
  }
}

TEST_F(UpdateRunTest, DeletedFileIsDownloadedAgain) {
  publish({{"System/a.u", "abc"}, {"Maps\\b.unr", "xyzw", "", false}});
  // A missing file is announced as checked like the others and then becomes the one download, with
  // its 4 bytes as the whole progress.
  EXPECT_EQ(run(),
            (std::vector<std::string>{
                kConsulting, ev("onCheck", 1, 2, "System/a.u"), ev("onCheck", 2, 2, "Maps\\b.unr"),
                ev("onStage", "Baixando 1 de 1: Maps\\b.unr"), ev("onProgress", 4, 4),
                ev("onDone", true, "Atualização concluída: 1 arquivo(s) atualizados.")}));
  EXPECT_EQ(box.read("client/Maps/b.unr"), "xyzw");
  EXPECT_EQ(savedCache()["Maps\\b.unr"]["hash"], sha256Of("xyzw"));
  // The download itself put the file into the cache and in place, so nothing is fetched a second
  // time.
  EXPECT_EQ(run(), (std::vector<std::string>{kConsulting, ev("onCheck", 1, 2, "System/a.u"),
                                             ev("onCheck", 2, 2, "Maps\\b.unr"), kUpToDate}));
}

TEST_F(UpdateRunTest, ChangedFileIsReplacedWithUpperCaseHashInTheManifest) {
  std::string fresh = "new bytes";
  server.serve("/atualizacoes/System/a.u", Reply::ok(fresh));
  box.write("client/System/a.u", "old bytes");
  // The size is wrong on purpose: 100 for a body of 9 bytes. The file is accepted on its hash, and
  // the wrong size shows just in the progress, 9 of 100.
  Json entry = {{"path", "System/a.u"}, {"size", 100}, {"sha256", sha256Of(fresh)}};
  // Hashes have to be compared without regard to case, or the finished download would be taken for
  // a corrupted one.
  for (auto& c : entry["sha256"].get_ref<std::string&>()) c = static_cast<char>(std::toupper(c));
  server.serve("/api/launcher", Reply::ok(Json{{"files", {entry}}}.dump()));
  auto lines = run();
  EXPECT_EQ(lines.back(), ev("onDone", true, "Atualização concluída: 1 arquivo(s) atualizados."));
  EXPECT_EQ(events.lines("onProgress"), std::vector<std::string>{ev("onProgress", 9, 100)});
  EXPECT_EQ(box.read("client/System/a.u"), fresh);
  // What the cache stores is the form that sha256Of gives, not the upper case of the manifest.
  EXPECT_EQ(savedCache()["System\\a.u"]["hash"], sha256Of(fresh));
}

TEST_F(UpdateRunTest, ServerTroubleEndsTheRunWithItsMessage) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string last;
  };
  // The cuts are counted in bytes of {"files":[]}, which has 12. Five leave {"fil and eight leave
  // {"files" with silence after it until the limit; both are incomplete. Fourteen hold the whole
  // value and two bytes more, which is enough for a normal run. The late headers come at 1500 ms
  // against a limit of 1000 ms.
  const Case cases[] = {
      {"not found", [] {}, kNoServer},
      {"server error", [&] { server.serve("/api/launcher", Reply::withStatus(500, "{}")); },
       kNoServer},
      {"late headers", [&] { server.serve("/api/launcher", Reply::ok("{}").delayHeaders(1500ms)); },
       kNoServer},
      {"not json", [&] { server.serve("/api/launcher", Reply::ok("<html>")); }, kIncomplete},
      {"wrong type",
       [&] { server.serve("/api/launcher", Reply::ok(R"({"files":[{"size":"1"}]})")); },
       kIncomplete},
      {"cut short",
       [&] { server.serve("/api/launcher", Reply::ok(R"({"files":[]})").cutAfter(5)); },
       kIncomplete},
      {"body slower than the limit",
       [&] { server.serve("/api/launcher", Reply::ok(R"({"files":[]})").stallAt(8)); },
       kIncomplete},
      {"whole value, then the rest broke off",
       [&] { server.serve("/api/launcher", Reply::ok(R"({"files":[]} and more)").cutAfter(14)); },
       kUpToDate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the reply of the case before; for "not found", whose arrange does nothing, this is
    // the case itself.
    server.serve("/api/launcher", Reply::withStatus(404));
    c.arrange();
    EXPECT_EQ(run(), (std::vector<std::string>{kConsulting, c.last}));
    // A failed run must not write the cache. Nothing deletes the file between rounds, so the one
    // case that may write it has to stay last in the table.
    if (c.last != kUpToDate) {
      EXPECT_FALSE(box.exists("data/arquivos.json"));
    }
    server.release();
  }
}

TEST_F(UpdateRunTest, UnreachableServer) {
  server.stop();
  EXPECT_EQ(run(), (std::vector<std::string>{kConsulting, kNoServer}));
}

TEST_F(UpdateRunTest, NewsGoToThePageOnlyWhenThereAreSome) {
  // The 7 is no news item, yet the list is handed on as it came: the run does not look into its
  // elements.
  publish({{"System/a.u", "abc"}},
          {{"news", Json::array({{{"date", "01/02"}, {"title", "Oi"}, {"text", "t"}}, 7})}});
  auto lines = run();
  ASSERT_GE(lines.size(), 2u);
  // The second event, ahead of the file checks, so the page has the news while the files are still
  // being read.
  EXPECT_EQ(lines[1],
            ev("onNews", Json::array({{{"date", "01/02"}, {"title", "Oi"}, {"text", "t"}}, 7})));
  publish({{"System/a.u", "abc"}}, {{"news", Json::array()}});
  run();
  EXPECT_TRUE(events.lines("onNews").empty());
}

// Entry 3 is refused by the path rules and entry 5 belongs to a language pack:
// neither is checked, but both count in the numbering.
TEST_F(UpdateRunTest, NumbersChecksByManifestPosition) {
  l.setup().timings.checkGate = 0ms;  // every check reaches the page
  // The English text lies both in the pack's folder and in System, which is how an applied pack
  // looks; the manifest has the Portuguese one for the same file.
  box.write("client/system/vdh_idioma/en/Core.int", "english");
  publish({{"System/a.u", "1"},
           {"System/b.u", "2"},
           {"..abc/x.u", "3", "", false},
           {"Maps/c.unr", "4"},
           {"System/Core.int", "portuguese", "english"},
           {"system/vdh_idioma/pt/Core.int", "portuguese"},
           {"Music/m7.umx", "7"},
           {"Music/m8.umx", "8"},
           {"Music/m9.umx", "9"},
           {"Music/m10.umx", "10"}});
  auto lines = run();
  auto checks = events.lines("onCheck");
  // Positions 3 and 5 are missing while the total stays 10. The pack's own file, number 6, is
  // checked like any other.
  const std::vector<std::string> want{
      ev("onCheck", 1, 10, "System/a.u"),   ev("onCheck", 2, 10, "System/b.u"),
      ev("onCheck", 4, 10, "Maps/c.unr"),   ev("onCheck", 6, 10, "system/vdh_idioma/pt/Core.int"),
      ev("onCheck", 7, 10, "Music/m7.umx"), ev("onCheck", 8, 10, "Music/m8.umx"),
      ev("onCheck", 9, 10, "Music/m9.umx"), ev("onCheck", 10, 10, "Music/m10.umx")};
  EXPECT_EQ(checks, want);
  EXPECT_EQ(lines.back(), kUpToDate);
  EXPECT_EQ(box.read("client/System/Core.int"), "english") << "an applied pack is left alone";
  EXPECT_EQ(server.hits("/atualizacoes/System/Core.int"), 0);
}

// Checks slower than the gate: the page sees the count move a few times, in
// rising order, and always the last file checked.
TEST_F(UpdateRunTest, ChecksReachThePageThinnedToTheGate) {
  l.setup().timings.checkGate = 50ms;
  std::vector<Published> files;
  // Forty files at 5 ms of hashing each give the 200 ms that the limits below count on.
  for (int i = 0; i < 40; ++i) files.push_back({"Data/f" + std::to_string(i) + ".dat", "x"});
  publish(files);
  l.cache().setHasher([this](InFile& in, int64_t size) {
    std::this_thread::sleep_for(5ms);
    return fileHash(platform.createSha256, in, size);
  });
  // Measures the whole run, so a slow machine raises the allowed number of events too: 210 ms
  // allow 4 + 2 = 6.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(run().back(), kUpToDate);
  const auto took = std::chrono::steady_clock::now() - started;
  auto checks = events.lines("onCheck");
  ASSERT_GE(checks.size(), 2u);
  // At least 200 ms of checks: one event per 50 ms of them, plus the last.
  EXPECT_LE(checks.size(), static_cast<size_t>(took / 50ms) + 2) << checks.size();
  EXPECT_LT(checks.size(), 40u / 2);
  // The first check goes out at once, without waiting for the gate to pass.
  EXPECT_EQ(checks.front(), ev("onCheck", 1, 40, "Data/f0.dat"));
  EXPECT_EQ(checks.back(), ev("onCheck", 40, 40, "Data/f39.dat"));
  int previous = 0;
  for (const auto& line : checks) {
    // The position is the first argument, read from the JSON array after the event's name.
    int at = Json::parse(line.substr(line.find(' ')))[0];
    EXPECT_GT(at, previous);
    previous = at;
  }
}

// A full check hashes on every core, while the page still hears the files in
// manifest order and the stale ones are fetched in that order.
TEST_F(UpdateRunTest, FullCheckHashesOnSeveralTasksAndReportsInOrder) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core";
  l.setup().timings.checkGate = 0ms;
  // With one download at a time the onStage lines come in a fixed order and can be compared by
  // index.
  l.setup().settings.downloads = 1;
  std::vector<Published> files;
  for (int i = 0; i < 12; ++i) {
    const std::string name = "Data/f" + std::to_string(i) + ".dat";
    // Files 1, 5 and 9 are stale and the other nine are current.
    files.push_back({name, "new" + std::to_string(i), i % 4 == 1 ? "old" : ""});
  }
  publish(files);
  std::atomic<int> inFlight{0}, most{0};
  l.cache().setHasher([&](InFile& in, int64_t size) {
    int now = ++inFlight;
    // Raises `most` to `now` unless another task has already gone higher. A failed exchange loads
    // the current value into `seen`, so the condition is tested afresh and no higher peak gets
    // overwritten.
    for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
    }
    // Keeps each hash going long enough for a second task to start beside it; hashing such tiny
    // files would seldom overlap.
    std::this_thread::sleep_for(20ms);
    --inFlight;
    return fileHash(platform.createSha256, in, size);
  });
  auto lines = run(true);
  EXPECT_GE(most, 2);
  std::vector<std::string> want;
  for (int i = 0; i < 12; ++i) want.push_back(ev("onCheck", i + 1, 12, files[i].path));
  EXPECT_EQ(events.lines("onCheck"), want);
  // The opening stage and three downloads, which is why the first download stands at index 1 and
  // the third at index 3.
  EXPECT_EQ(events.lines("onStage").size(), 4u);
  EXPECT_EQ(events.lines("onStage")[1], ev("onStage", "Baixando 1 de 3: Data/f1.dat"));
  EXPECT_EQ(events.lines("onStage")[3], ev("onStage", "Baixando 3 de 3: Data/f9.dat"));
  EXPECT_EQ(box.read("client/Data/f5.dat"), "new5");
}

// One download at a time: the run as it always was, file after file. What came
// before the failure stays in place and reaches the saved cache once flushed.
TEST_F(UpdateRunTest, FirstFailedDownloadEndsTheRunKeepingWhatCameBefore) {
  l.setup().settings.downloads = 1;
  // Three missing files of 3, 4 and 5 bytes make the total of 12; the current one is not part of
  // it.
  publish({{"A/one.u", "111", "", false},
           {"A/two.u", "2222", "", false},
           {"A/three.u", "33333", "", false},
           {"A/kept.u", "k"}});
  server.serve("/atualizacoes/A/two.u", Reply::withStatus(404));
  auto lines = run();
  const std::vector<std::string> tail{
      ev("onStage", "Baixando 1 de 3: A/one.u"), ev("onProgress", 3, 12),
      ev("onStage", "Baixando 2 de 3: A/two.u"),
      ev("onDone", false, "Falha ao baixar A/two.u. Verifique sua internet e tente de novo.")};
  // Guards the iterator arithmetic below: end() - 4 on a shorter list would be undefined.
  ASSERT_GE(lines.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()), tail);
  // A 404 is tried again like other failures, three attempts in all, before the run gives up.
  EXPECT_EQ(server.hits("/atualizacoes/A/two.u"), 3);
  // The run ends at the failed file, so the one after it is not requested.
  EXPECT_EQ(server.hits("/atualizacoes/A/three.u"), 0);
  EXPECT_EQ(box.read("client/A/one.u"), "111");
  Json saved = savedCache();
  EXPECT_TRUE(saved.contains("A\\kept.u")) << "saved after verification";
  EXPECT_TRUE(saved.contains("A\\one.u")) << "saved once flushed, though the run failed after it";
  EXPECT_FALSE(saved.contains("A\\two.u"));
}

// Each fault of a file's answer ends its attempts with the fault's own
// message, a body longer than the list says as soon as it shows and one that
// trickles under the floor rate once the floor window is out, while a slow but
// steady body arrives whole.
TEST_F(UpdateRunTest, FileAnswerFaultsEndTheRunWithTheirMessage) {
  l.setup().settings.downloads = 1;
  // The two limits cover different faults: this one is for silence between bytes, the floor window
  // for bytes that do come but too slowly.
  l.setup().timings.downloadStall = 1000ms;
  l.setup().timings.downloadFloorWindow = 400ms;
  const std::string content(20000, 'c');
  const std::string longer = content + std::string(100000, 'x');
  struct Case {
    const char* name;
    Reply reply;
    std::string last;
    std::chrono::milliseconds within;  // all three attempts
  };
  const std::string corrupted = "O arquivo A/one.u chegou corrompido. Tente de novo.";
  // The longer bodies stop one byte past the listed size, so the run has to react to that byte;
  // waiting for the stall rule would cost 1000 ms an attempt and break the limit. The steady body
  // comes in ten pieces of up to 2048 bytes at 50 ms, about half a second, so it outlasts the 400
  // ms floor window and is judged by it too.
  const Case cases[] = {
      {"longer, and says so", Reply::ok(longer).stallAt(content.size() + 1), corrupted, 1000ms},
      {"longer, unannounced", Reply::ok(longer).withoutLength().stallAt(content.size() + 1),
       corrupted, 1000ms},
      // Passes the stall rule, and would take 6 s an attempt.
      {"under the floor rate (3 KB/s)", Reply::ok(content).drip(1100, 350ms),
       "A conexão caiu ao baixar A/one.u. Tente de novo.", 4500ms},
      {"server error", Reply::withStatus(503),
       "O servidor falhou ao enviar A/one.u (erro 503). Tente de novo mais tarde.", 1000ms},
      {"slow but steady (40 KB/s)", Reply::ok(content).drip(2048, 50ms), "", 2000ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    publish({{"A/one.u", content, "", false}});
    // After publish(), which puts the good content at the same address.
    server.serve("/atualizacoes/A/one.u", c.reply);
    // Hits add up over the rounds, so the attempts of this one are counted as a difference.
    const int hitsBefore = server.hits("/atualizacoes/A/one.u");
    const auto started = std::chrono::steady_clock::now();
    auto lines = run();
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, c.within);
    if (c.last.empty()) {
      EXPECT_EQ(lines.back(),
                ev("onDone", true, "Atualização concluída: 1 arquivo(s) atualizados."));
      EXPECT_EQ(box.read("client/A/one.u"), content);
      continue;
    }
    EXPECT_EQ(lines.back(), ev("onDone", false, c.last));
    EXPECT_EQ(server.hits("/atualizacoes/A/one.u") - hitsBefore, 3);
    EXPECT_FALSE(box.exists("client/A/one.u"));
    // The side file of a failed download goes too, and a later run starts that file from nothing.
    EXPECT_FALSE(box.exists("client/A/one.u.part"));
    server.release();
  }
}

TEST_F(UpdateRunTest, ProgressFallsBackWhenAnAttemptIsDiscarded) {
  publish({{"A/one.u", "12345", "", false}});
  // Two replies for one address, given in turn: the first breaks off after 2 of the 5 bytes and
  // the second is whole.
  server.serve("/atualizacoes/A/one.u", {Reply::ok("12345").cutAfter(2), Reply::ok("12345")});
  auto lines = run();
  // The 2 bytes of the broken attempt are taken back before the next one counts, so the progress
  // never exceeds the total.
  EXPECT_EQ(events.lines("onProgress"),
            (std::vector<std::string>{ev("onProgress", 2, 5), ev("onProgress", 0, 5),
                                      ev("onProgress", 5, 5)}));
  EXPECT_EQ(lines.back(), ev("onDone", true, "Atualização concluída: 1 arquivo(s) atualizados."));
}

TEST_F(UpdateRunTest, RunDuringARunRaisesNothing) {
  // The fixture's limit of 1000 ms would race with the delay of 1000 ms below and could end the
  // first run in an error.
  l.setup().timings.manifestLimit = 10s;
  server.serve("/api/launcher", Reply::ok(R"({"files":[]})").delayHeaders(1000ms));
  // Returns while the run goes on in the background, unlike update(), which returns at its end.
  startUpdate(updateContextOf(l), false);
  // From here on the first run has announced itself and is waiting for its answer, so the second
  // call surely falls inside it.
  ASSERT_TRUE(server.waitForHits("/api/launcher", 1));
  ASSERT_TRUE(l.work().isWorking());
  update(updateContextOf(l), false);
  EXPECT_EQ(events.lines(), std::vector<std::string>{kConsulting});
  ASSERT_TRUE(test::waitFor([&] { return !l.work().isWorking(); }));
  EXPECT_EQ(events.lines(), (std::vector<std::string>{kConsulting, kUpToDate}));
  EXPECT_EQ(server.hits("/api/launcher"), 1);

  events.clear();
  ASSERT_TRUE(l.work().tryBegin());  // an install at work
  update(updateContextOf(l), false);
  EXPECT_TRUE(events.lines().empty());
  EXPECT_EQ(server.hits("/api/launcher"), 1);
  // The test took the work flag itself, so it has to give it back.
  l.work().end();
}

TEST_F(UpdateRunTest, SelfUpdateStartsTheNewBuildAndEndsTheRun) {
  box.write("launcher/Vordhelm-Launcher.old", "left from an earlier update");
  publishLauncher(kNewBuild, sha256Of(kNewBuild));
  publish({{"System/a.u", "abc"}}, {{"launcher", launcherEntry}});
  // No onCheck and no onDone: the client's files are left to the new build that has just been
  // started.
  EXPECT_EQ(run(), (std::vector<std::string>{kConsulting, kSelfUpdating}));
  const std::string exe = platform.exePath;
  EXPECT_EQ(box.read("launcher/Vordhelm-Launcher"), kNewBuild);
  EXPECT_EQ(box.read("launcher/Vordhelm-Launcher.old"), kOldBuild);
  EXPECT_FALSE(box.exists("launcher/Vordhelm-Launcher.new"));
  EXPECT_FALSE(box.exists("launcher/Vordhelm-Launcher.new.part"));
  // The new build is a process of its own, and its shell creates started-in before pwd has written
  // to it, hence the wait for content and not just for the file.
  ASSERT_TRUE(test::waitFor([&] { return box.read("launcher/started-in").size() > 0; }));
  // The script writes to a relative path, so finding the file here shows that the build was
  // started in the launcher's own folder; the newline is pwd's.
  EXPECT_EQ(box.read("launcher/started-in"), box.path("launcher") + "\n");
  ASSERT_EQ(starter.started.size(), 1u);
  EXPECT_EQ(starter.started[0].program, exe);
  EXPECT_TRUE(starter.started[0].args.empty());
  EXPECT_EQ(view.terminated, 0) << "the loop is ended on the UI thread";
  // Runs what was posted to the UI thread; the end of the loop comes from there.
  view.runPosted();
  EXPECT_EQ(view.terminated, 1);
  EXPECT_TRUE(l.cache().snapshot().empty()) << "the launcher is no client file";
}

TEST_F(UpdateRunTest, MatchingOrUnpublishedLauncherHashLeavesTheLauncherAlone) {
  std::string upperSha = sha256Of(kOldBuild);
  for (auto& c : upperSha) c = static_cast<char>(std::toupper(c));
  // The running build's own hash in upper case, then an empty one, which offers nothing to compare
  // with. The server has a different build ready both times, so a wrong decision would show as a
  // request.
  for (const std::string& sha : {upperSha, std::string()}) {
    SCOPED_TRACE(sha);
    publishLauncher(kNewBuild, sha);
    publish({{"System/a.u", "abc"}}, {{"launcher", launcherEntry}});
    EXPECT_EQ(run(), (std::vector<std::string>{kConsulting, ev("onCheck", 1, 1, "System/a.u"),
                                               kUpToDate}));
    EXPECT_EQ(server.hits("/launcher/Vordhelm-Launcher"), 0);
  }
  EXPECT_EQ(box.read("launcher/Vordhelm-Launcher"), kOldBuild);
}

// Whatever goes wrong, the run goes on as if the launcher were current.
TEST_F(UpdateRunTest, SelfUpdateFailuresAreSilent) {
  struct Case {
    const char* name;
    std::string served;
    std::string sha;
    std::function<void()> arrange;
    std::string exeAfter;
    bool newLeftBehind;
  };
  const std::string garbage = "not a program at all";
  // Each case fails at a later step. The first stops at the hash. In the second a folder that is
  // not empty holds the .old name, so the running build cannot be kept under it and the swap is
  // given up. In the third the hash matches and the swap is done before the start fails, so the
  // new bytes stay in place.
  const Case cases[] = {
      {"corrupted download", "bytes that do not match", sha256Of(kNewBuild), [] {}, kOldBuild,
       false},
      {"old build cannot be set aside", kNewBuild, sha256Of(kNewBuild),
       [&] { box.write("launcher/Vordhelm-Launcher.old/blocker", ""); }, kOldBuild, false},
      {"new build cannot start", garbage, sha256Of(garbage), [] {}, garbage, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // Clears what the round before left, among it the folder that blocks the .old name.
    fs::remove_all(toPath(box.path("launcher")), ec);
    box.write("launcher/Vordhelm-Launcher", kOldBuild);
    chmod(platform.exePath.c_str(), 0755);
    c.arrange();
    publishLauncher(c.served, c.sha);
    publish({{"System/a.u", "abc"}}, {{"launcher", launcherEntry}});
    EXPECT_EQ(run(), (std::vector<std::string>{kConsulting, kSelfUpdating,
                                               ev("onCheck", 1, 1, "System/a.u"), kUpToDate}));
    EXPECT_EQ(box.read("launcher/Vordhelm-Launcher"), c.exeAfter);
    EXPECT_EQ(box.exists("launcher/Vordhelm-Launcher.new"), c.newLeftBehind);
    EXPECT_FALSE(box.exists("launcher/Vordhelm-Launcher.new.part"));
    // The running launcher carries on after a failed self-update, so nothing may have been posted
    // that would close its window.
    EXPECT_EQ(view.postedCount(), 0u);
  }
}

TEST_F(UpdateRunTest, WithoutClientTheOfferFollowsAFailedSelfUpdate) {
  std::error_code ec;
  // Without this file the folder no longer counts as an installed client.
  fs::remove(toPath(box.path("client/system/vdh_client.ini")), ec);
  publishLauncher("corrupted", sha256Of(kNewBuild));
  publish({{"System/a.u", "abc", "", false}},
          {{"launcher", launcherEntry},
           {"client", {{"path", "c.zip"}, {"size", 10}, {"unpacked", 20}}}});
  auto lines = run();
  // The run stops at the offer: a.u is missing but is neither checked nor downloaded, and no
  // onDone follows.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], kConsulting);
  EXPECT_EQ(lines[1], kSelfUpdating);
  ASSERT_TRUE(lines[2].starts_with("onNeedClient "));
  // "onNeedClient " is 13 characters long; the array after it holds the offer as its first
  // element.
  Json offer = Json::parse(lines[2].substr(13))[0];
  // This entry has no sha256 and the package is offered all the same; its size and unpacked values
  // are passed on as tamanho and extraido.
  EXPECT_EQ(offer["disponivel"], true);
  EXPECT_EQ(offer["tamanho"], 10);
  EXPECT_EQ(offer["extraido"], 20);
  EXPECT_TRUE(offer.contains("antigo"));
  EXPECT_TRUE(offer.contains("pasta"));
  EXPECT_FALSE(box.exists("data/arquivos.json"));
}

TEST_F(UpdateRunTest, SideFilesOfCurrentFilesAreRemoved) {
  // An earlier run was cut while it fetched another version of a.u; the
  // file has since become current, so nothing else would remove the side file.
  publish({{"System/a.u", "abc"}});
  // Longer than the three bytes of the current file, so it could not be taken for a usable part of
  // it.
  box.write("client/System/a.u.part", std::string(4096, 'x'));
  EXPECT_EQ(run().back(), kUpToDate);
  EXPECT_FALSE(box.exists("client/System/a.u.part"));
  EXPECT_EQ(box.read("client/System/a.u"), "abc");
}

// The system opens "launcher.ini\0" as launcher.ini: an entry so named would
// replace the player's settings, their server among them.
TEST_F(UpdateRunTest, AManifestPathEndingInNulLeavesTheLauncherIniAlone) {
  const std::string settings = "servidor = https://jogador.example\r\n";
  const std::string other = "servidor = https://outro.example\r\n";
  box.write("client/launcher.ini", settings);
  publish({{"System/a.u", "abc"}});
  // The length is given because a string built from the bare literal would end at the zero: 12
  // characters of name and the zero make 13.
  const std::string nulPath("launcher.ini\0", 13);
  const Json entry = {
      {"path", nulPath}, {"size", static_cast<int64_t>(other.size())}, {"sha256", sha256Of(other)}};
  // A current file beside the odd entry, so the run has something to check and ends as up to date
  // if the entry is merely skipped.
  const Json current = {{"path", "System/a.u"}, {"size", 3}, {"sha256", sha256Of("abc")}};
  const std::string manifest = Json{{"files", Json::array({entry, current})}}.dump();
  // Makes sure that the zero survives into the JSON text; if it were lost, the test would be about
  // the plain name instead.
  ASSERT_NE(manifest.find("\"launcher.ini\\u0000\""), std::string::npos) << manifest;
  server.serve("/api/launcher", Reply::ok(manifest));
  server.serve("/atualizacoes/" + nulPath, Reply::ok(other));

  // The refused entry does not make the run fail.
  EXPECT_EQ(run().back(), kUpToDate);
  EXPECT_EQ(box.read("client/launcher.ini"), settings);
  // The entry is dropped before any request, so a refusal that came only when writing the file
  // would not pass here.
  for (const auto& r : server.requests()) EXPECT_EQ(r.path.find("launcher.ini"), std::string::npos);
}

}  // namespace
}  // namespace vdh
