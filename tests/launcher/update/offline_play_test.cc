/*
 * Checks when Play is allowed although the update server cannot be reached. Each test first runs
 * update() against a good manifest or deliberately skips that, then breaks the server or the
 * client, runs again and compares the page events with what play() answers. Offline play needs an
 * earlier successful verification of the same folder, and a server that answers wrongly does not
 * count as absent.
 */
#include "launcher/update/offline_fallback.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "launcher/play/play.h"
#include "launcher/play/play_context.h"
#include "launcher/update/update_run.h"
#include "support/sha256_of.h"
#include "support/update_fixture.h"

namespace vdh {
namespace {

using test::ev;
using test::Reply;
using test::sha256Of;

// The client's game: a program that starts and ends at once.
const std::string kGame = "#!/bin/sh\nexit 0\n";

// The tests compare whole messages, so this text and the next must match what the launcher sends,
// letter for letter.
const std::string kNoServerText =
    "Não foi possível falar com o servidor de atualizações. Verifique sua internet ou tente mais "
    "tarde.";
const std::string kNotVerified =
    "O client do Q4 Vord Helm não foi verificado. Clique em Verificar arquivos.";

// A launcher that verified its client once, then meets a server that is gone
// or that answers wrongly, in this process or the next one.
class OfflinePlayTest : public test::UpdateFixture {
 protected:
  // The news must be set before the manifest is served, since serveGoodManifest() copies them into
  // its reply.
  OfflinePlayTest() {
    news = Json::array({{{"date", "18/12/2026"}, {"title", "Evento"}, {"text", "Sábado às 20h"}}});
    placeGame("client");
    serveGoodManifest();
  }

  // Can be called again to restore a spoiled game file or to set up an identical client in another
  // folder. The execute bits let the script run as a program.
  void placeGame(const std::string& folder) {
    const std::string exe = box.write(folder + "/system/q4.exe", kGame);
    chmod(exe.c_str(), 0755);
    box.write(folder + "/system/vdh_client.ini", "");
  }

  // Size and hash are taken from kGame, so a client made by placeGame() already matches and its
  // run ends without a download. Calling it again puts good replies back after a test has replaced
  // them.
  void serveGoodManifest() {
    Json manifest = {
        {"files",
         Json::array(
             {{{"path", "system\\q4.exe"}, {"size", kGame.size()}, {"sha256", sha256Of(kGame)}}})},
        {"news", news}};
    server.serve("/api/launcher", Reply::ok(manifest.dump()));
    server.serve("/atualizacoes/system/q4.exe", Reply::ok(kGame));
  }

  // Clears the recorded events first, so back() on the result is the last event of this run and
  // not of an earlier one.
  std::vector<std::string> run(Launcher& launcher) {
    events.clear();
    update(updateContextOf(launcher), false);
    return events.lines();
  }

  // The server's port with nothing listening on it any more.
  void stopServer() { l.setup().settings.server = "http://127.0.0.1:1"; }

  Json news;
};

TEST_F(OfflinePlayTest, WithoutTheServerTheVerifiedClientStartsAndTheKeptNewsShow) {
  ASSERT_EQ(run(l).back(), ev("onDone", true, "Seu client está atualizado."));
  stopServer();
  // The order matters: the failure is reported first, then the kept news, and the offer to play
  // offline comes last. An empty string from play() means it was not refused.
  EXPECT_EQ(run(l),
            (std::vector<std::string>{ev("onStage", "Consultando atualizações…"),
                                      ev("onDone", false, kNoServerText), ev("onNews", news),
                                      ev("onPlayOffline", kOfflinePlayText)}));
  EXPECT_EQ(play(playContextOf(l)), "");
  EXPECT_EQ(starter.started.size(), 1u);
}

// The next start of the launcher knows what the last one verified.
TEST_F(OfflinePlayTest, AVerificationOfAnEarlierProcessCounts) {
  ASSERT_EQ(run(l).back(), ev("onDone", true, "Seu client está atualizado."));
  Launcher next(platform);
  // Copying the setup overwrites all of it, so the dead server address has to be set afterwards.
  // Nothing else of the first launcher's state is handed over except the client folder, so the
  // verification must be found again by other means.
  next.setup() = l.setup();
  next.setup().settings.server = "http://127.0.0.1:1";
  next.setHttp(newHttpClient(next.timings().httpClient()));
  next.setClientDir(l.clientDir());
  next.setPage(Page(nullptr, &events));
  EXPECT_EQ(run(next).back(), ev("onPlayOffline", kOfflinePlayText));
  EXPECT_EQ(play(playContextOf(next)), "");
}

TEST_F(OfflinePlayTest, NothingVerifiedOrAnotherFolderKeepsPlayRefused) {
  stopServer();
  // The failure is the last event because no earlier run fetched any news to show.
  EXPECT_EQ(run(l).back(), ev("onDone", false, kNoServerText)) << "no run verified anything yet";
  EXPECT_EQ(play(playContextOf(l)), kNotVerified);

  // stopServer() only changes the address in the settings, so putting the origin back is enough to
  // reach the test server again.
  l.setup().settings.server = server.origin();
  ASSERT_EQ(run(l).back(), ev("onDone", true, "Seu client está atualizado."));
  // The second folder holds the same bytes as the verified one, which shows that verification
  // belongs to the folder and not to the content. With no offline offer, the news are the last
  // event.
  placeGame("other");
  l.setClientDir(box.path("other"));
  stopServer();
  EXPECT_EQ(run(l).back(), ev("onNews", news)) << "the news still show";
  EXPECT_EQ(play(playContextOf(l)), kNotVerified);
  EXPECT_TRUE(starter.started.empty());
}

// The server answered: what it said is wrong, and Play stays refused.
TEST_F(OfflinePlayTest, AServerThatAnsweredWronglyKeepsPlayRefused) {
  const struct {
    const char* name;
    std::function<void()> arrange;
  } cases[] = {
      {"status 503", [&] { server.serve("/api/launcher", Reply::withStatus(503)); }},
      {"status 404", [&] { server.serve("/api/launcher", Reply::withStatus(404)); }},
      {"unreadable manifest", [&] { server.serve("/api/launcher", Reply::ok("{\"files\": [")); }},
      {"failed download",
       [&] {
         // The 4-byte content differs from the manifest's size and hash, which forces a download
         // that then gets a 404.
         box.write("client/system/q4.exe", "old!");
         server.serve("/atualizacoes/system/q4.exe", Reply::withStatus(404));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every round starts from a restored server and client and a successful run, so the refusal
    // comes from the arranged answer and not from a missing verification or the round before.
    serveGoodManifest();
    placeGame("client");
    ASSERT_EQ(run(l).back(), ev("onDone", true, "Seu client está atualizado."));
    c.arrange();
    auto got = run(l);
    ASSERT_TRUE(got.back().starts_with("onDone [false,")) << got.back();
    for (const auto& e : got) EXPECT_FALSE(e.starts_with("onPlayOffline")) << e;
    EXPECT_EQ(play(playContextOf(l)), kNotVerified);
  }
  EXPECT_TRUE(starter.started.empty());
}

// A run that began to replace files and failed leaves them half old, half new:
// without the server nothing starts them until a run verifies them again.
TEST_F(OfflinePlayTest, AClientLeftHalfUpdatedIsNotStartedWithoutTheServer) {
  ASSERT_EQ(run(l).back(), ev("onDone", true, "Seu client está atualizado."));
  box.write("client/system/q4.exe", "old!");
  server.serve("/atualizacoes/system/q4.exe", Reply::withStatus(404));
  ASSERT_TRUE(run(l).back().starts_with("onDone [false,"));
  stopServer();
  // Ending with the news means no offline offer followed: the failed run cancelled the earlier
  // verification, though the folder is the same.
  EXPECT_EQ(run(l).back(), ev("onNews", news));
  EXPECT_EQ(play(playContextOf(l)), kNotVerified);

  l.setup().settings.server = server.origin();
  // Replaces the 404 with the good file, so this run downloads the one spoiled file, hence the
  // count of 1, and the client counts as verified again.
  serveGoodManifest();
  ASSERT_EQ(run(l).back(), ev("onDone", true, "Atualização concluída: 1 arquivo(s) atualizados."));
  stopServer();
  EXPECT_EQ(run(l).back(), ev("onPlayOffline", kOfflinePlayText)) << "verified again";
}

}  // namespace
}  // namespace vdh
