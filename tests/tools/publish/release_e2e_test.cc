// A community's release from end to end with the real parts: the publisher,
// nginx on loopback, the launcher's HTTP client, install flow and update run.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <ctime>
#include <regex>

#include "base/files.h"
#include "base/path_rules.h"
#include "base/text.h"
#include "launcher/bridge/bridge.h"
#include "launcher/install/install_task.h"
#include "launcher/session/launcher.h"
#include "launcher/update/update_run.h"
#include "platform/linux/http_curl.h"
#include "platform/linux/process_posix.h"
#include "ports/http.h"
#include "support/event_log.h"
#include "support/memory_webview.h"
#include "support/posix_shell.h"
#include "support/sandbox.h"
#include "support/test_platform.h"

namespace vdh {
namespace {

using test::sh;
using test::shq;

std::string binDir() {
  return fromPath(fs::read_symlink("/proc/self/exe").parent_path());
}

std::string noise(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (auto& c : s) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return s;
}

class NoShellDesktop final : public Desktop {
 public:
  void fatalMessage(const std::string&) override {}
  std::string openUrl(const std::string&) override { return ""; }
  std::optional<uint64_t> freeSpace(const std::string&) override { return std::nullopt; }
  bool createShortcut(const std::string&, const std::string&) override { return false; }
  void pickFolder(void*, std::function<void(std::string)>) override {}
};

class ReleaseTest : public test::SandboxTest {
 protected:
  ReleaseTest() : l(platform) {}

  void SetUp() override {
    box.write("client/system/q4.exe", "exe v1");
    box.write("client/system/vdh_client.ini", "[cliente]\n");
    box.write("client/Maps/a.map", noise(6 << 20, 1));
    box.write("client/Maps/b.map", noise(1 << 20, 2));
    box.write("client/Sons/c.uax", noise(1 << 20, 3));
    box.write("client/Sons/velho.uax", "será apagado");
    publish();
    // Slow package downloads, so that a pause lands in the middle of one.
    ASSERT_TRUE(sh("cd " + shq(box.dir()) + "; VDH_NGINX_RATE=4m VDH_NGINX_DIR=nginx bash " +
                   shq(std::string(VDH_SOURCE_DIR) + "/scripts/serve-community.sh") +
                   " tree >origin.txt 2>serve.log & echo $! >serve.pid"));
    ASSERT_TRUE(test::waitFor([&] { return !box.read("origin.txt").empty(); },
                              std::chrono::milliseconds(15000)))
        << box.read("serve.log");

    platform.launcherCopyName = "Vordhelm-Launcher";
    l.setPage(Page(nullptr, &events));
    l.setup().settings.server = trimSpace(box.read("origin.txt"));
    l.setup().paths.dataDir = box.path("dados");
    makeDirs(l.setup().paths.dataDir);
    l.setup().paths.exePath = box.write("launcher/Vordhelm-Launcher", "launcher");
    l.setup().paths.exeDir = box.path("launcher");
    l.setHttp(newHttpClient(l.timings().httpClient()));
  }
  void TearDown() override {
    std::string pid = trimSpace(box.read("serve.pid"));
    if (pid.empty()) return;
    ::kill(std::stoi(pid), SIGTERM);
    test::waitFor([&] { return !sh("kill -0 " + pid + " 2>/dev/null"); });
  }

  void publish(const std::string& extra = "") {
    ASSERT_TRUE(sh(shq(binDir() + "/vordhelm-publish") +
                       " --client client --out tree --no-progress " + extra + " >/dev/null",
                   box.dir()));
  }

  // "METHOD path status" of each request nginx logged since `from` lines.
  std::vector<std::string> requests(size_t from = 0) {
    std::vector<std::string> out;
    std::string log = box.read("nginx/access.log");
    std::regex line("\"(GET|HEAD) ([^ ]+) [^\"]*\" (\\d+)");
    size_t n = 0;
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) {
      if (n++ >= from) out.push_back((*it)[2].str() + " " + (*it)[3].str());
    }
    return out;
  }

  NoShellDesktop desktop;
  PosixProcessStarter starter;
  test::EventLog events;
  Platform platform = vdh::test::testPlatform({.process = &starter, .desktop = &desktop});
  Launcher l;
};

TEST_F(ReleaseTest, InstallsWithAResumedDownloadThenUpdatesOnlyWhatChanged) {
  std::string folder = box.path("jogo");
  auto ctx = CancelContext::root();
  // Paused at its first download progress, as a player clicking pause would.
  events.onEvent = [ctx](const std::string& name, const Json& args) {
    if (name == "onInstall" && args[0] == "baixando" && args[1] > 0) ctx->cancel();
  };
  Error paused = instalar(installContextOf(l, [&] { return jsInit(l); }), ctx, folder);
  ASSERT_TRUE(paused.is(ErrorKind::Cancelled)) << paused.text;

  Error e = instalar(installContextOf(l, [&] { return jsInit(l); }), CancelContext::root(), folder);
  ASSERT_TRUE(e.ok()) << e.text;
  EXPECT_TRUE(sh("diff -r client jogo -x Vordhelm-Launcher -x launcher.ini", box.dir()));
  auto log = requests();
  EXPECT_NE(std::find(log.begin(), log.end(), "/download/Q4Vordhelm.zip 206"), log.end())
      << "the second attempt resumes with a range: " << ::testing::PrintToString(log);

  // Nothing changed: an update run downloads nothing.
  size_t mark = requests().size();
  update(updateContextOf(l), false);
  for (const auto& r : requests(mark)) EXPECT_EQ(r.find("/atualizacoes/"), std::string::npos) << r;

  // Two files changed and one deleted on the server: only the two are fetched.
  box.write("client/Maps/b.map", noise(1 << 20, 20));
  box.write("client/system/q4.exe", "exe v2");
  fs::remove(toPath(box.path("client/Sons/velho.uax")));
  publish();
  mark = requests().size();
  update(updateContextOf(l), false);
  std::vector<std::string> fetched;
  for (const auto& r : requests(mark)) {
    if (r.find("/atualizacoes/") != std::string::npos) fetched.push_back(r);
  }
  std::sort(fetched.begin(), fetched.end());
  EXPECT_EQ(fetched, (std::vector<std::string>{"/atualizacoes/Maps/b.map 200",
                                               "/atualizacoes/system/q4.exe 200"}));
  EXPECT_EQ(box.read("jogo/system/q4.exe"), "exe v2");
  EXPECT_TRUE(box.read("jogo/Maps/b.map") == noise(1 << 20, 20));
}

TEST_F(ReleaseTest, ANewlyPublishedLauncherBuildReplacesTheRunningOne) {
  std::string folder = box.path("jogo");
  ASSERT_TRUE(
      instalar(installContextOf(l, [&] { return jsInit(l); }), CancelContext::root(), folder).ok());

  // The new build records where it was started, so the test sees it run.
  box.write("build/Vordhelm-Launcher", "#!/bin/sh\npwd > " + shq(box.path("new-build-ran")) + "\n");
  publish("--launcher build/Vordhelm-Launcher");
  chmod(l.setup().paths.exePath.c_str(), 0755);
  platform.exePath = l.setup().paths.exePath;
  test::MemoryWebView view;
  l.setPage(Page(&view, &events));

  size_t mark = requests().size();
  update(updateContextOf(l), false);
  EXPECT_TRUE(test::waitFor([&] { return !box.read("new-build-ran").empty(); }));
  EXPECT_EQ(box.read("new-build-ran"), box.path("launcher") + "\n");
  EXPECT_EQ(box.read("launcher/Vordhelm-Launcher.old"), "launcher");
  EXPECT_EQ(box.read("launcher/Vordhelm-Launcher"), box.read("build/Vordhelm-Launcher"));
  EXPECT_TRUE(view.terminated()) << "the old launcher closes its window";
  auto log = requests(mark);
  EXPECT_NE(std::find(log.begin(), log.end(), "/launcher/Vordhelm-Launcher 200"), log.end())
      << ::testing::PrintToString(log);

  // Once the running build matches, later runs leave the launcher alone.
  mark = requests().size();
  update(updateContextOf(l), false);
  for (const auto& r : requests(mark)) EXPECT_EQ(r.find("/launcher/"), std::string::npos) << r;
}

// A launcher built with the community's key, through nginx: the signed tree
// installs and updates; an unsigned republish is refused before any file.
TEST_F(ReleaseTest, ASignedReleaseIsFollowedAndAnUnsignedOneRefused) {
  ASSERT_TRUE(
      sh(shq(binDir() + "/vordhelm-publish") + " keygen --out chave >/dev/null", box.dir()));
  publish("--key chave/release.key");
  l.setup().trustedKeys = {box.read("chave/release.pub")};
  ASSERT_TRUE(instalar(installContextOf(l, [&] { return jsInit(l); }), CancelContext::root(),
                       box.path("jogo"))
                  .ok());
  EXPECT_TRUE(sh("diff -r client jogo -x Vordhelm-Launcher -x launcher.ini", box.dir()));

  auto lastDone = [&] {
    const auto seen = events.all();
    for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
      if (it->name == "onDone") return it->args.dump();
    }
    return std::string();
  };
  box.write("client/Maps/b.map", "mudou");
  publish("--key chave/release.key --version " + std::to_string(std::time(nullptr) + 5));
  update(updateContextOf(l), false);
  EXPECT_EQ(lastDone(), R"([true,"Atualização concluída: 1 arquivo(s) atualizados."])");
  EXPECT_EQ(box.read("jogo/Maps/b.map"), "mudou");

  box.write("client/Maps/b.map", "sem assinatura");
  publish("--unsigned");
  size_t mark = requests().size();
  update(updateContextOf(l), false);
  EXPECT_NE(lastDone().find("não tem a assinatura da equipe"), std::string::npos) << lastDone();
  // nginx logs a request after its answer is out, so the last line may trail.
  test::waitFor([&] { return requests(mark).size() >= 2; });
  EXPECT_EQ(requests(mark),
            (std::vector<std::string>{"/api/launcher 200", "/api/launcher.sig 404"}));
  EXPECT_EQ(box.read("jogo/Maps/b.map"), "mudou");
}

}  // namespace
}  // namespace vdh
