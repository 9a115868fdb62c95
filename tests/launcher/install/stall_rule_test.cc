// The stall rule of every download: less than 1 KiB within the stall time
// ends the attempt, whether the server went silent or drips a byte at a time,
// while a slow but steady server is left alone.

#include <gtest/gtest.h>

#include <future>

#include "base/files.h"
#include "launcher/install/package_download.h"
#include "launcher/session/launcher.h"
#include "launcher/update/update_run.h"
#include "support/install_rig.h"

namespace vdh {
namespace {

using namespace std::chrono_literals;
using test::Reply;

// Builds a client folder complete enough for an update run and shortens both stall times to 400
// ms, so the same limit applies to update files and to the package.
class StallRule : public ::testing::Test {
 protected:
  StallRule() {
    auto& l = rig.l;
    l.setup().paths.dataDir = rig.box.path("data");
    makeDirs(l.setup().paths.dataDir);
    rig.box.write("client/system/q4.exe", "jogo");
    rig.box.write("client/system/vdh_client.ini", "");
    l.setClientDir(rig.box.path("client"));
    l.setup().timings.downloadStall = 400ms;
    l.setup().timings.packageStall = 400ms;
    l.setup().timings.downloadRetryPause = 1ms;
  }
  // Lets go of replies that are still stalled or dripping before the rig is torn down.
  ~StallRule() override { rig.server.release(); }

  // An update run that needs the one file `a.u`, served as `reply`; its last word.
  Json updateWith(const Reply& reply) {
    const std::string content = test::packageBytes(3 * 1024);
    Json files = Json::array(
        {{{"path", "a.u"}, {"size", content.size()}, {"sha256", test::sha256Hex(content)}}});
    rig.server.serve("/api/launcher", Reply::ok(Json{{"files", files}}.dump()));
    // The caller's reply sets only the pace of delivery. Its body is replaced here so that it
    // matches the size and hash in the manifest, which is why the cases pass an empty one.
    Reply r = reply;
    r.body = content;
    rig.server.serve("/atualizacoes/a.u", r);
    rig.log.clear();
    // Runs on its own thread so that a hang becomes a failure after 15 s. The thread uses this
    // fixture, so it is released and waited for even then.
    auto run = std::async(std::launch::async, [&] { update(updateContextOf(rig.l), false); });
    if (run.wait_for(15s) != std::future_status::ready) {
      rig.server.release();
      run.wait();
      ADD_FAILURE() << "the update run was still busy after 15 s";
    }
    auto done = rig.log.named("onDone");
    // A null Json stands for a run that ended without onDone; it equals none of the expected
    // outcomes.
    return done.empty() ? Json() : done.back().args;
  }

  test::InstallRig rig;
};

TEST_F(StallRule, FileDownloadsThatStallOrTrickleFailAndEndTheRun) {
  const Json failed = Json::array({false, "A conexão caiu ao baixar a.u. Tente de novo."});
  struct Case {
    const char* name;
    Reply reply;
    Json outcome;
  };
  // In 400 ms, one byte every 50 ms brings about 8 bytes, far below 1 KiB, although the line is
  // not silent. At 1 KiB every 100 ms the 3 KiB body arrives in roughly 300 ms.
  const Case cases[] = {
      {"silent after 100 bytes", Reply::ok("").stallAt(100), failed},
      {"one byte every 50 ms", Reply::ok("").drip(1, 50ms), failed},
      {"1 KiB every 100 ms", Reply::ok("").drip(1024, 100ms),
       Json::array({true, "Atualização concluída: 1 arquivo(s) atualizados."})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(updateWith(c.reply), c.outcome);
    EXPECT_FALSE(rig.l.work().isWorking());
  }
  EXPECT_FALSE(exists(rig.box.path("client/a.u.part")));
}

TEST_F(StallRule, APackageChunkThatTricklesIsCutAndResumed) {
  const std::string body = test::packageBytes(64 * 1024);
  ClientPkg pkg;
  pkg.Path = "cliente/pacote.zip";
  pkg.Size = static_cast<int64_t>(body.size());
  pkg.SHA256 = test::sha256Hex(body);
  // At one byte every 50 ms, 65536 bytes would take close to an hour, so ending within 15 s shows
  // that the attempt was cut.
  rig.server.serve("/download/cliente/pacote.zip",
                   {Reply::ok(body).drip(1, 50ms), Reply::ok(body)});
  const std::string package = rig.box.path("inst/pacote.zip");
  makeDirs(parentDir(package));
  auto run = std::async(std::launch::async, [&] {
    return baixarClient(rig.install(), CancelContext::root(), package, pkg);
  });
  ASSERT_EQ(run.wait_for(15s), std::future_status::ready) << "the trickle held the chunk";
  EXPECT_TRUE(run.get().ok());
  EXPECT_EQ(readWholeFile(package).value, body);
  auto reqs = rig.server.requests("/download/cliente/pacote.zip");
  ASSERT_EQ(reqs.size(), 2u);
  // How many bytes arrive before the cut depends on timing, so the offset itself is left open.
  EXPECT_TRUE(reqs[1].range.starts_with("bytes=")) << "the bytes held are kept";
}

}  // namespace
}  // namespace vdh
