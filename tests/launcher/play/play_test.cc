/*
 * Checks the launcher's Play action from the refusals to the closing of the window. The fixture
 * joins a sandboxed client, a recording web view and a replaceable program starter, and marks the
 * client as verified, since the game is refused otherwise. A shell script stands in for the game
 * and records its working folder and the live files it finds, which shows that screen and language
 * were in place before the start. An empty result means success; any other text is the message for
 * the player.
 */
#include "launcher/play/play.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "base/files.h"
#include "formats/launcher_data.h"
#include "launcher/play/language_packs.h"
#include "platform/linux/process_posix.h"
#include "support/client_tree.h"
#include "support/memory_webview.h"
#include "support/posix_fake_program.h"

namespace vdh {
namespace {

using namespace std::chrono_literals;

const std::string kNaoInstalado =
    "O client do Q4 Vord Helm não está instalado. Clique em Instalar client.";
const std::string kNotVerified =
    "O client do Q4 Vord Helm não foi verificado. Clique em Verificar arquivos.";

class Play : public test::SandboxTest {
 protected:
  // Runs after the members below are initialised, so the view and the tree already exist here.
  Play() { setUp(tree); }

  // Starts programs through `to`, which a test may point elsewhere.
  struct SwitchedStarter final : ProcessStarter {
    StartResult start(const ProcessStart& p) override { return to->start(p); }
    StartResult startGame(const std::string& exe, const std::string& dir) override {
      return to->startGame(exe, dir);
    }
    StartResult startElevated(const std::string& exe, const std::string& dir) override {
      return to->startElevated(exe, dir);
    }
    int runAndWait(const ProcessStart& p) override { return to->runAndWait(p); }
    // Not owned, and must be set before the first start; switchedTo does that.
    ProcessStarter* to = nullptr;
  };
  static SwitchedStarter switchedTo(ProcessStarter& first) {
    SwitchedStarter s;
    s.to = &first;
    return s;
  }

  // As after an update run that verified the client.
  void setUp(test::ClientTree& t) {
    t.launcher().setPage(Page(&view, nullptr));
    // Short enough for the tests, yet long enough to observe that the window is still open right
    // after play returns.
    t.launcher().setup().timings.closeAfterPlay = 150ms;
    // Play compares this folder with the current client folder, so each tree needs its own call.
    t.launcher().verification().verified(t.clientRoot());
  }

  // A game that notes where it ran and what the live files held when it started.
  void makeGame(test::ClientTree& t, const std::string& sys = "system") {
    // The script writes to a side file and renames it at the end, so a reader polling for game-ran
    // never sees half the output. The relative paths work only if the game is started in its
    // system folder.
    t.makeClient();
    test::writeScript(t.path(sys + "/q4.exe"),
                      "{ pwd; cat ../SysTextures/VDHTelas.utx 2>/dev/null; echo; "
                      "cat Core.int 2>/dev/null; } > '" +
                          box.path("game-ran.part") + "'; mv '" + box.path("game-ran.part") +
                          "' '" + box.path("game-ran") + "'");
  }
  // The game runs on its own after play returns, so this polls for up to two seconds. It returns
  // an empty string if the game never ran.
  std::string gameRan() {
    test::waitFor([&] { return !box.read("game-ran").empty(); }, 2000ms);
    return box.read("game-ran");
  }

  // The order of these members matters: the starter points to posixStarter, and the tree is given
  // the starter's address. Destruction runs in reverse, so the tree and its launcher go before the
  // view and the starters they use.
  PosixProcessStarter posixStarter;
  SwitchedStarter starter = switchedTo(posixStarter);
  test::MemoryWebView view;
  test::ClientTree tree{box, "system", {.process = &starter}};
  Launcher& l = tree.launcher();
};

TEST_F(Play, StartsTheGameInItsFolderAndClosesTheLauncherShortlyAfter) {
  makeGame(tree);
  tree.write("system/vdhtelas/tela1.utx", "tela 1");
  tree.write("SysTextures/VDHTelas.utx", "old screen");
  tree.pack("pt", "Core.int", "pt core");
  tree.pack("en", "Core.int", "en core");
  setIdioma(l.dados(), l.paths().dataDir, "en");

  // Taken before play, so the elapsed time checked below cannot come out shorter than the closing
  // delay.
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(play(playContextOf(l)), "");
  EXPECT_FALSE(view.terminated());
  // The script prints its folder, the live screen and the language file in that order. With "en"
  // chosen and a single screen in the pool, the text is fully determined.
  EXPECT_EQ(gameRan(), tree.path("system") + "\ntela 1\nen core");
  ASSERT_TRUE(test::waitFor([&] { return view.terminated(); }, 2000ms));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 150ms);
  EXPECT_TRUE(box.exists("data/arquivos.json"));
}

TEST_F(Play, AnotherSystemFolderHoldsTheGame) {
  // A second sandbox keeps this client apart from the fixture's, while the script still reports
  // into the fixture's box, where gameRan looks.
  test::Sandbox own;
  test::ClientTree t(own, "Bin", {.process = &starter});
  setUp(t);
  makeGame(t, "Bin");
  EXPECT_EQ(play(playContextOf(t.launcher())), "");
  // Only the first line is compared, the working folder; this client has no screens or packs.
  EXPECT_EQ(gameRan().substr(0, t.path("Bin").size() + 1), t.path("Bin") + "\n");
  EXPECT_TRUE(test::waitFor([&] { return view.terminated(); }, 2000ms));
}

TEST_F(Play, RefusesWhileBusyOrWithoutAClient) {
  makeGame(tree);
  ASSERT_TRUE(l.work().tryBegin());
  EXPECT_EQ(play(playContextOf(l)), "Aguarde a atualização terminar.");
  // Released so that the refusals below come from the client folder and not from the busy state.
  l.work().end();

  l.setClientDir("");
  EXPECT_EQ(play(playContextOf(l)), kNaoInstalado);
  l.setClientDir(box.path("elsewhere"));
  EXPECT_EQ(play(playContextOf(l)), kNaoInstalado);

  // Twice the closing delay, so a game started or a window closed by mistake would have time to
  // show up.
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(box.exists("game-ran"));
  EXPECT_FALSE(view.terminated());
}

// Before any run, after a run that did not verify the client, and for
// another folder than the one verified, the game is not started. (The update
// run's side: update_run_test.cc.)
TEST_F(Play, RefusesAClientNoRunVerified) {
  makeGame(tree);
  const struct {
    const char* name;
    std::function<void()> arrange;
  } cases[] = {
      {"nothing verified yet", [&] { l.verification().clear(); }},
      {"another folder verified",
       [&] { l.verification().verified(tree.clientRoot() + "/antigo"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    EXPECT_EQ(play(playContextOf(l)), kNotVerified);
  }
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(box.exists("game-ran"));
  EXPECT_FALSE(view.terminated());
}

// The language is applied before the screen is swapped and the game started, so its failure leaves
// the old screen in place. The pool holds a candidate, otherwise an unchanged screen would prove
// nothing.
TEST_F(Play, ALanguageThatCannotBeAppliedStopsEverything) {
  makeGame(tree);
  tree.write("system/vdhtelas/tela1.utx", "tela 1");
  tree.write("SysTextures/VDHTelas.utx", "old screen");
  tree.pack("pt", "Core.int", "pt core");
  tree.pack("en", "Core.int", "en core");
  tree.write("system/Core.int/held", "");  // nothing can take the target's place
  setIdioma(l.dados(), l.paths().dataDir, "en");

  EXPECT_EQ(play(playContextOf(l)),
            "Não foi possível trocar o idioma (system\\Core.int). Feche o jogo, se estiver "
            "aberto, e clique em Jogar de novo.");
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(box.exists("game-ran"));
  EXPECT_EQ(tree.read("SysTextures/VDHTelas.utx"), "old screen");
  EXPECT_FALSE(view.terminated());
}

TEST_F(Play, AGameThatCannotStartLeavesTheLauncherOpen) {
  makeGame(tree);
  // An interpreter that does not exist: the system refuses to start it.
  tree.write("system/q4.exe", "#!/nonexistent/interpreter\n");
  // The file must be executable, so that the refusal comes from the missing interpreter and not
  // from its permissions.
  chmod(tree.path("system/q4.exe").c_str(), 0755);
  std::string r = play(playContextOf(l));
  EXPECT_EQ(r.rfind("Não foi possível abrir o jogo: ", 0), 0u) << r;
  // The system's own reason has to follow the fixed prefix.
  EXPECT_GT(r.size(), std::string("Não foi possível abrir o jogo: ").size());
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(view.terminated());
}

// Elevation exists only on Windows; this starter answers as Windows would.
class ElevatingStarter final : public ProcessStarter {
 public:
  StartResult start(const ProcessStart&) override { return {}; }
  StartResult startGame(const std::string&, const std::string&) override {
    return {false, true, "A operação solicitada requer elevação."};
  }
  StartResult startElevated(const std::string& exe, const std::string& dir) override {
    elevated.push_back(exe + "|" + dir);
    return declines ? StartResult{false, false, "A operação foi cancelada pelo usuário."}
                    : StartResult{true, false, ""};
  }
  int runAndWait(const ProcessStart&) override { return -1; }
  bool declines = false;
  std::vector<std::string> elevated;
};

TEST_F(Play, AGameThatNeedsElevationIsStartedThroughTheElevatedRequest) {
  makeGame(tree);
  ElevatingStarter elevating;
  // Swaps the starter behind the launcher, which keeps holding the same SwitchedStarter.
  starter.to = &elevating;
  elevating.declines = true;
  EXPECT_EQ(play(playContextOf(l)),
            "Não foi possível abrir o jogo como administrador: A operação foi cancelada pelo "
            "usuário.");
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(view.terminated());

  // The same launcher is used again: a declined request must not block the next attempt.
  elevating.declines = false;
  EXPECT_EQ(play(playContextOf(l)), "");
  // The elevated start needs the full program path and the system folder as working folder, like
  // the normal one.
  EXPECT_EQ(elevating.elevated.back(), tree.path("system/q4.exe") + "|" + tree.path("system"));
  EXPECT_TRUE(test::waitFor([&] { return view.terminated(); }, 2000ms));
}

}  // namespace
}  // namespace vdh
