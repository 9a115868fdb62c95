#include <gtest/gtest.h>
#include <signal.h>

#include "base/files.h"
#include "base/path_rules.h"
#include "base/text.h"
#include "launcher/install/extract.h"
#include "launcher/session/launcher.h"
#include "support/posix_shell.h"
#include "support/sandbox.h"
#include "support/test_platform.h"

namespace vdh {
namespace {

using test::sh;
using test::shOut;
using test::shq;

std::string binDir() {
  return fromPath(fs::read_symlink("/proc/self/exe").parent_path());
}

std::string sourceDir() {
  return fromPath(toPath(VDH_SOURCE_DIR));
}

// A published tree served by the real nginx through scripts/serve-community.sh.
class ServeCommunityTest : public test::SandboxTest {
 protected:
  void SetUp() override {
    box.write("client/system/q4.exe", "exe");
    box.write("client/system/vdh_client.ini", "ini");
    box.write("client/Sys Textures/Été #1.utx", "textura");
    std::string big;
    for (int i = 0; i < 20000; ++i) big += std::to_string(i) + ",";
    box.write("client/Maps/grande.map", big);
    ASSERT_TRUE(sh(shq(binDir() + "/vordhelm-publish") +
                       " --client client --out tree --no-progress" +
                       " --discord https://discord.gg/x >/dev/null",
                   box.dir()));
    // A simple command in the background, so that $! is the script itself.
    ASSERT_TRUE(sh("cd " + shq(box.dir()) + "; VDH_NGINX_DIR=nginx bash " +
                   shq(sourceDir() + "/scripts/serve-community.sh") +
                   " tree >origin.txt 2>serve.log & echo $! >serve.pid"));
    ASSERT_TRUE(test::waitFor([&] { return !box.read("origin.txt").empty(); },
                              std::chrono::milliseconds(15000)))
        << box.read("serve.log");
    origin = box.read("origin.txt");
    origin.pop_back();
  }
  void TearDown() override {
    std::string pid = trimSpace(box.read("serve.pid"));
    if (pid.empty()) return;
    ::kill(std::stoi(pid), SIGTERM);
    test::waitFor([&] { return !sh("kill -0 " + pid + " 2>/dev/null"); });
  }
  std::string headers(const std::string& path) {
    return shOut("curl -s -o /dev/null -D - " + shq(origin + path) + " | tr -d '\\r'");
  }
  std::string origin;
};

TEST_F(ServeCommunityTest, ServesTheApiAndFilesAsTheLauncherAsksForThem) {
  EXPECT_NE(headers("/api/launcher").find("Content-Type: application/json"), std::string::npos);
  EXPECT_EQ(headers("/api/launcher").find("Access-Control-Allow-Origin"), std::string::npos);
  auto config = headers("/api/config");
  EXPECT_NE(config.find("Content-Type: application/json"), std::string::npos) << config;
  EXPECT_NE(config.find("Access-Control-Allow-Origin: *"), std::string::npos) << config;
  EXPECT_EQ(shOut("curl -fsS " + shq(origin + "/api/launcher")) + "\n",
            box.read("tree/api/launcher"));

  // The launcher builds file URLs with its own escaping; nginx must map them back.
  std::string url = origin + "/atualizacoes/" + escapePath("Sys Textures\\Été #1.utx");
  EXPECT_EQ(shOut("curl -fsS " + shq(url)), "textura");

  // Ranged requests resume the package download.
  std::string package = box.read("tree/download/Q4Vordhelm.zip");
  std::string part =
      shOut("curl -fsS -r 100-1099 -w '|%{http_code}' " + shq(origin + "/download/Q4Vordhelm.zip"));
  EXPECT_TRUE(part == package.substr(100, 1000) + "|206");

  // The publisher's cache beside the tree is out of reach.
  EXPECT_EQ(shOut("curl -s -o /dev/null -w '%{http_code}' --path-as-is " +
                  shq(origin + "/../tree.publish-cache.json")),
            "400");
  EXPECT_NE(box.read("nginx/access.log").find("/download/Q4Vordhelm.zip"), std::string::npos);
}

// The whole road of a release: published, served, downloaded, extracted.
TEST_F(ServeCommunityTest, TheServedPackageInstallsTheSameClient) {
  ASSERT_TRUE(sh("mkdir -p jogo && curl -fsS -o jogo/Q4Vordhelm.zip " +
                     shq(origin + "/download/Q4Vordhelm.zip"),
                 box.dir()));
  Platform platform = vdh::test::testPlatform({});
  Launcher l(platform);
  Error e = extrairClient(installContextOf(l, {}), CancelContext::root(),
                          box.path("jogo/Q4Vordhelm.zip"), box.path("jogo"));
  ASSERT_TRUE(e.ok()) << e.text;
  EXPECT_TRUE(sh("diff -r -x Q4Vordhelm.zip client jogo", box.dir()));
  // Times come through too, so the launcher's hash cache sees the files as they were.
  EXPECT_EQ(statFile(box.path("jogo/Maps/grande.map")).value.mtimeNs / 1000000000,
            statFile(box.path("client/Maps/grande.map")).value.mtimeNs / 1000000000);
}

// The publisher's check reads the served tree over HTTP, names escaped as the
// launcher escapes them, and finds a file the server holds wrong.
TEST_F(ServeCommunityTest, ThePublishersCheckReadsTheServedTree) {
  const std::string check = shq(binDir() + "/vordhelm-publish") + " check " + shq(origin) + " 2>&1";
  auto good = shOut(check + "; echo \"<$?>\"");
  EXPECT_NE(good.find("Árvore conferida: 5 arquivos, nenhum problema.\n<0>"), std::string::npos)
      << good;
  box.write("tree/atualizacoes/Sys Textures/Été #1.utx", "outra textura");
  auto bad = shOut(check + "; echo \"<$?>\"");
  EXPECT_NE(bad.find("atualizacoes/Sys Textures/Été #1.utx: tem 13 bytes, o manifesto diz 7"),
            std::string::npos)
      << bad;
  EXPECT_NE(bad.find("<1>"), std::string::npos) << bad;
}

TEST_F(ServeCommunityTest, StopsNginxWhenStopped) {
  TearDown();
  EXPECT_FALSE(sh("curl -fsS -o /dev/null " + shq(origin + "/api/status") + " 2>/dev/null"));
  EXPECT_FALSE(sh("pgrep -f " + shq("[n]ginx -p " + box.path("nginx")) + " >/dev/null"));
}

}  // namespace
}  // namespace vdh
