// A launcher built with release keys against a hostile or careless server:
// what it refuses, and that a refusal leaves the disk and the server alone.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <map>
#include <set>

#include "base/base64.h"
#include "base/files.h"
#include "base/path_rules.h"
#include "base/text.h"
#include "formats/http_date.h"
#include "formats/release_stamp.h"
#include "launcher/bridge/bridge.h"
#include "launcher/install/install_task.h"
#include "launcher/play/play.h"
#include "launcher/session/data_folder.h"
#include "launcher/session/launcher.h"
#include "launcher/update/accepted_version.h"
#include "launcher/update/update_run.h"
#include "platform/linux/http_curl.h"
#include "ports/sha256.h"
#include "publish/release_key.h"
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

// Events are compared as text: the event's name, a space, then its arguments as a JSON array, so a
// test can also parse a line from its first space on.
const std::string kConsulting = ev("onStage", "Consultando atualizações…");
// Kept as the bare message, not as an event, because it is expected both inside onDone after an
// update and as the error text that instalar returns.
const std::string kNotAuthentic =
    "A lista de atualizações do servidor não tem a assinatura da equipe do Q4 Vordhelm e foi "
    "recusada por segurança. Nada foi baixado nem alterado. Tente mais tarde e, se continuar, "
    "avise a equipe do servidor.";
const std::string kStale =
    "A lista de atualizações do servidor está vencida ou é mais antiga que a que você já recebeu "
    "e foi recusada por segurança. Nada foi baixado nem alterado. Tente mais tarde e, se "
    "continuar, avise a equipe do servidor.";
const std::string kUpdated = ev("onDone", true, "Atualização concluída: 1 arquivo(s) atualizados.");

// The two builds must differ: a launcher entry with the new one's hash then asks for a
// self-update, and a refusal shows as the old text still under the executable's name.
const std::string kOldBuild = "#!/bin/sh\nexit 0\n";
const std::string kNewBuild = "#!/bin/sh\ntouch started\n";

// Real time in whole seconds. Tests that set clock.offset shift the launcher's clock and not this
// one, so manifests stay dated by true time.
int64_t now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A "Date" header's text for `seconds`.
std::string httpDate(int64_t seconds) {
  // The header's time is GMT, hence gmtime_r and not localtime_r. Zero seconds give "Thu, 01 Jan
  // 1970 00:00:00 GMT", 29 characters and the ending zero, well within the 64 bytes.
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return text;
}

// A launcher that trusts two keys, with one stale client file, and a server that holds newer files
// and a newer build. serve() sets a manifest together with its signature; a test that wants one of
// them absent or odd sets that address on the server itself.
class SignedUpdateTest : public test::UpdateFixture {
 protected:
  SignedUpdateTest() {
    runAs(kOldBuild);
    l.setup().timings.manifestLimit = 2000ms;
    // Three bytes on disk against the five of "fresh" in the manifest: an accepted manifest has a
    // download to make, and a refused one leaves this text in place.
    box.write("client/System/a.u", "old");
    for (const char* name : {"a", "b", "other"}) {
      std::string line;
      EXPECT_TRUE(publish::makeKeyPair(box.path(std::string("keys/") + name), line).ok());
      keys[name] = line;
    }
    // The third pair, "other", stays out of the list, so its signatures are well formed and still
    // count as nobody's.
    l.setup().trustedKeys = {keys["a"], keys["b"]};
    server.serve("/atualizacoes/System/a.u", Reply::ok("fresh"));
    server.serve("/atualizacoes/System/b.u", Reply::ok("bbb"));
    server.serve("/launcher/Vordhelm-Launcher", Reply::ok(kNewBuild));
  }

  // One stale client file; `extra` members are merged in (null removes one).
  std::string manifest(int64_t version, Json extra = Json::object()) {
    // Valid for an hour by real time. The entry for a.u matches what the constructor serves, so a
    // run that accepts this manifest ends with one file updated.
    Json m = {{"version", version},
              {"expires", now() + 3600},
              {"files", {{{"path", "System/a.u"}, {"size", 5}, {"sha256", sha256Of("fresh")}}}}};
    for (auto& [k, v] : extra.items()) {
      // A null has to erase the member: assigning it would leave "version": null in the text,
      // which is a different case from a manifest without a version.
      if (v.is_null()) {
        m.erase(k);
      } else {
        m[k] = v;
      }
    }
    return m.dump(1);
  }

  // Names the new build's hash while the old build runs, so a manifest with this entry would start
  // a self-update as soon as it was believed.
  Json launcherEntry() {
    return {{"path", "Vordhelm-Launcher"}, {"size", 1}, {"sha256", sha256Of(kNewBuild)}};
  }

  // Signs the exact bytes of `body` with the private half of the named pair. A single added space
  // gives a signature for other bytes, which one of the refusals relies on.
  std::string sign(const std::string& body, const std::string& key = "a") {
    auto s = publish::signWithKeyFile(box.path("keys/" + key + "/release.key"), body);
    EXPECT_TRUE(s.ok()) << s.error.text;
    return s.value.signature;
  }

  void serve(const std::string& body, const std::string& signature) {
    server.serve("/api/launcher", Reply::ok(body));
    server.serve("/api/launcher.sig", Reply::ok(signature));
  }

  // Clears the events first, so the lines returned belong to this run alone. The check on
  // isWorking() holds for refusals too: a run that kept the work flag would block the next one.
  std::vector<std::string> run() {
    events.clear();
    update(updateContextOf(l), false);
    EXPECT_FALSE(l.work().isWorking());
    return events.lines();
  }

  // A set, so repeated requests for one path count once and their order is lost; tests that care
  // about repeats use server.hits().
  std::set<std::string> requested() {
    std::set<std::string> paths;
    for (const auto& r : server.requests()) paths.insert(r.path);
    return paths;
  }

  std::map<std::string, std::string> keys;
};

// Flips the lowest bit and keeps the length; `at` must lie within the string. Three past the start
// of "Vordhelm-Launcher" stands 'd' (0x64), which becomes 'e' (0x65): the manifest still parses as
// JSON with "Vorehelm-Launcher" in it, so nothing but the signature can give the change away.
std::string flipByte(std::string s, size_t at) {
  s[at] = static_cast<char>(s[at] ^ 0x01);
  return s;
}

TEST_F(SignedUpdateTest, RefusesBeforeActingOnAnyByte) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string message;
  };
  // With a launcher entry in the manifest, a run that acted before checking the signature would
  // show it by fetching or swapping in the new build.
  const Json withLauncher = {{"launcher", launcherEntry()}};
  const std::string body = manifest(1000, withLauncher);
  const std::string good = sign(body);
  // The order of the checks shows in the messages: signature faults and a signed manifest without
  // version and expiry give kNotAuthentic, while a good signature on an expired or older manifest
  // gives kStale.
  const Case cases[] = {
      {"no signature", [&] { server.serve("/api/launcher", Reply::ok(body)); }, kNotAuthentic},
      {"signature answered with an error",
       [&] {
         server.serve("/api/launcher", Reply::ok(body));
         server.serve("/api/launcher.sig", Reply::withStatus(500, good));
       },
       kNotAuthentic},
      {"a byte of the manifest changed",
       [&] { serve(flipByte(body, body.find("Vordhelm-Launcher") + 3), good); }, kNotAuthentic},
      {"a byte of the signature changed",
       [&] { serve(body, encodeBase64(flipByte(*decodeBase64(trimSpace(good)), 10)) + "\n"); },
       kNotAuthentic},
      {"signed by another key", [&] { serve(body, sign(body, "other")); }, kNotAuthentic},
      {"signature of other bytes", [&] { serve(body, sign(body + " ")); }, kNotAuthentic},
      {"empty signature", [&] { serve(body, ""); }, kNotAuthentic},
      {"huge signature", [&] { serve(body, std::string(1 << 20, 'A')); }, kNotAuthentic},
      {"signature that is no base64", [&] { serve(body, "assinado, confie!"); }, kNotAuthentic},
      {"signed, but without version and expiry",
       [&] {
         // The version 0 passed here never reaches the text, since the null erases it. The
         // signature is good, so the refusal comes from the missing members.
         std::string bare = manifest(0, {{"version", nullptr}, {"expires", nullptr}});
         serve(bare, sign(bare));
       },
       kNotAuthentic},
      {"expired",
       [&] {
         // One second in the past is enough, and the signature is good: the expiry alone decides.
         std::string old = manifest(1000, {{"launcher", launcherEntry()}, {"expires", now() - 1}});
         serve(old, sign(old));
       },
       kStale},
      {"older than the newest accepted",
       [&] {
         // Puts the floor one above the 1000 of `body`, whose signature and expiry are both fine.
         recordAcceptedVersion(l.setup().paths.dataDir, 1001);
         serve(body, good);
       },
       kStale},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // The last case writes this file, and the others must start without a floor. The error code
    // overload keeps a missing file from throwing.
    fs::remove(toPath(box.path("data/versao-aceita.json")), ec);
    c.arrange();
    // Read after arrange(), because the last case records a version there itself; the comparison
    // below is about what the run changes.
    const std::string acceptedBefore = box.read("data/versao-aceita.json");
    EXPECT_EQ(run(), (std::vector<std::string>{kConsulting, ev("onDone", false, c.message)}));
    // Exactly the two manifest addresses: neither the stale client file nor the new build has been
    // asked for.
    EXPECT_EQ(requested(), (std::set<std::string>{"/api/launcher", "/api/launcher.sig"}));
    EXPECT_EQ(box.read("client/System/a.u"), "old");
    EXPECT_EQ(box.read("launcher/Vordhelm-Launcher"), kOldBuild);
    EXPECT_FALSE(box.exists("launcher/Vordhelm-Launcher.new"));
    EXPECT_FALSE(box.exists("data/arquivos.json"));
    EXPECT_EQ(box.read("data/versao-aceita.json"), acceptedBefore);
    EXPECT_TRUE(starter.started.empty());
    // Takes this case's signature off the server, so that none is left over for a case that sets
    // only the manifest.
    server.serve("/api/launcher.sig", Reply::withStatus(404));
    server.release();
  }
  server.stop();
}

TEST_F(SignedUpdateTest, AcceptsEitherKeyAndNeverAnOlderManifestAgain) {
  serve(manifest(2000), sign(manifest(2000), "b"));
  EXPECT_EQ(run().back(), kUpdated) << "a manifest signed by the second key (rotation)";
  EXPECT_EQ(box.read("client/System/a.u"), "fresh");
  EXPECT_EQ(acceptedVersion(l.paths().dataDir), 2000);

  // Makes the file stale again; otherwise a replayed manifest that got accepted would have nothing
  // to download and the checks below could not tell.
  box.write("client/System/a.u", "old");
  serve(manifest(1999), sign(manifest(1999)));
  EXPECT_EQ(run().back(), ev("onDone", false, kStale)) << "an older manifest replayed";
  // The counter runs over the whole test: the one hit is the download of the first run.
  EXPECT_EQ(server.hits("/atualizacoes/System/a.u"), 1);
  EXPECT_EQ(box.read("client/System/a.u"), "old");

  // The floor itself is let through: 2000 against an accepted 2000 passes, where 1999 did not.
  serve(manifest(2000), sign(manifest(2000)));
  EXPECT_EQ(run().back(), kUpdated) << "the same version again is fine";
  EXPECT_EQ(acceptedVersion(l.paths().dataDir), 2000);
}

TEST_F(SignedUpdateTest, NothingWithoutAHashIsTrusted) {
  std::error_code ec;
  // With a.u missing, its entry would be downloaded if an empty hash were taken to mean "no check
  // needed".
  fs::remove(toPath(box.path("client/System/a.u")), ec);
  const std::string body =
      manifest(3000, {{"files",
                       {{{"path", "System/a.u"}, {"size", 5}, {"sha256", ""}},
                        {{"path", "System/b.u"}, {"size", 3}, {"sha256", sha256Of("bbb")}}}},
                      {"launcher", {{"path", "Vordhelm-Launcher"}, {"size", 1}, {"sha256", ""}}}});
  serve(body, sign(body));
  // The entry without a hash is skipped but keeps its place in the numbering, so b.u is 2 of 2.
  // Its 5 bytes are left out of the progress total, which is the 3 of b.u.
  EXPECT_EQ(run(), (std::vector<std::string>{kConsulting, ev("onCheck", 2, 2, "System/b.u"),
                                             ev("onStage", "Baixando 1 de 1: System/b.u"),
                                             ev("onProgress", 3, 3), kUpdated}));
  EXPECT_EQ(server.hits("/atualizacoes/System/a.u"), 0);
  EXPECT_EQ(server.hits("/launcher/Vordhelm-Launcher"), 0);

  // No client: a package without a hash is not offered, nor installed.
  fs::remove(toPath(box.path("client/system/vdh_client.ini")), ec);
  // The version is again 3000, equal to the one just accepted, so the floor does not get in the
  // way of the offer.
  const std::string offer =
      manifest(3000, {{"client", {{"path", "c.zip"}, {"size", 10}, {"sha256", ""}}}});
  serve(offer, sign(offer));
  auto lines = run();
  ASSERT_EQ(lines.size(), 2u);
  // The event's first argument is an object; the page is told that the client is missing and that
  // no package can be had.
  EXPECT_EQ(Json::parse(lines[1].substr(lines[1].find(' ')))[0]["disponivel"], false);
  // The install is called directly, as if the player had gone ahead in spite of the offer, and
  // must refuse on its own account.
  Error e = instalar(installContextOf(l, [&] { return jsInit(l); }), CancelContext::root(),
                     box.path("jogo"));
  EXPECT_EQ(e.text, "O download do client ainda não está disponível. Tente de novo mais tarde.");
  EXPECT_EQ(server.hits("/download/c.zip"), 0);
}

TEST_F(SignedUpdateTest, InstallUsesOnlyAVerifiedManifest) {
  // Only the manifest is set, with no signature beside it. The package is there and its hash is
  // right, so the missing signature is the one thing that can stop the install.
  server.serve(
      "/api/launcher",
      Reply::ok(manifest(
          4000,
          {{"client", {{"path", "c.zip"}, {"size", 10}, {"sha256", sha256Of("0123456789")}}}})));
  server.serve("/download/c.zip", Reply::ok("0123456789"));
  Error e = instalar(installContextOf(l, [&] { return jsInit(l); }), CancelContext::root(),
                     box.path("jogo"));
  EXPECT_EQ(e.text, kNotAuthentic);
  EXPECT_EQ(server.hits("/download/c.zip"), 0);
  // The refusal comes before the target folder is created.
  EXPECT_FALSE(box.exists("jogo"));
}

// The launcher's own files are never written, signed manifest or not; a
// build without keys does not even ask for a signature.
TEST_F(SignedUpdateTest, OwnFilesAreNoTargetsAndAnUnsignedBuildActsAsBefore) {
  l.setup().trustedKeys.clear();
  // The executable and the data folder are moved into the client folder, where paths from a
  // manifest can reach them.
  l.setup().paths.exePath = box.path("client/Vordhelm-Launcher");
  l.setup().paths.dataDir = box.path("client/Q4Vordhelm");
  Json files = Json::array();
  // Several spellings of the launcher's own names. Windows ignores case and a trailing dot and may
  // give launcher.ini a short name such as LAUNCH~1.INI, so comparing plain text would not catch
  // them. The last entry is an ordinary file that must still go through.
  for (const char* p : {"launcher.ini", "LAUNCH~1.INI", "Vordhelm-Launcher.new",
                        "vordhelm-launcher.", "Q4Vordhelm/arquivos.json", "System/a.u"}) {
    files.push_back({{"path", p}, {"size", 5}, {"sha256", sha256Of("fresh")}});
    server.serve(std::string("/atualizacoes/") + p, Reply::ok("fresh"));
  }
  server.serve("/api/launcher", Reply::ok(Json{{"files", files}}.dump()));
  // The five refused entries count in the numbering, so the one file checked is 6 of 6, but they
  // add nothing to the 5 bytes of progress.
  EXPECT_EQ(run(), (std::vector<std::string>{kConsulting, ev("onCheck", 6, 6, "System/a.u"),
                                             ev("onStage", "Baixando 1 de 1: System/a.u"),
                                             ev("onProgress", 5, 5), kUpdated}));
  // Each path was on the server, so its absence here means it was not requested; /api/launcher.sig
  // is absent as well.
  EXPECT_EQ(requested(), (std::set<std::string>{"/api/launcher", "/atualizacoes/System/a.u"}));
  EXPECT_FALSE(box.exists("client/launcher.ini"));
}

// The floor lives in versao-aceita.json and beside the hash cache's entries:
// losing, spoiling or lowering either copy, even across a restart, lets no
// older manifest in.
TEST_F(SignedUpdateTest, TheFloorOutlivesALostOrSpoiledCopy) {
  // Built once and kept, so that the text served is byte for byte the text signed.
  const std::string newest = manifest(2000);
  const std::string older = manifest(1999);
  const std::string olderSignature = sign(older);
  std::error_code ec;
  // Each case damages one copy and leaves the other at 2000. The lowered copy says 1, so the
  // higher of the two has to win.
  const struct {
    const char* name;
    std::function<void()> arrange;
  } cases[] = {
      {"versao-aceita.json deleted",
       [&] { fs::remove(toPath(box.path("data/versao-aceita.json")), ec); }},
      {"versao-aceita.json spoiled", [&] { box.write("data/versao-aceita.json", "{\"versao\":"); }},
      {"versao-aceita.json lowered", [&] { recordAcceptedVersion(l.setup().paths.dataDir, 1); }},
      {"arquivos.json deleted", [&] { fs::remove(toPath(box.path("data/arquivos.json")), ec); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The stale file makes the accepted run end in kUpdated in each round, not just in the first.
    box.write("client/System/a.u", "old");
    serve(newest, sign(newest));
    ASSERT_EQ(run().back(), kUpdated);
    c.arrange();
    // As a new start reads the data folder.
    l.cache().loadText("{}");
    // After "arquivos.json deleted" this finds no file, and versao-aceita.json is then the one
    // place that still holds 2000.
    l.cache().load(hashCacheFile(l.setup().paths.dataDir));
    box.write("client/System/a.u", "old");
    serve(older, olderSignature);
    EXPECT_EQ(run().back(), ev("onDone", false, kStale));
    EXPECT_EQ(box.read("client/System/a.u"), "old");
  }
}

// Time has reached at least the newest signed time seen (a release's version
// is its publish time): a manifest that expired before it stays expired with
// the clock set back, across a restart too.
TEST_F(SignedUpdateTest, AClockSetBackDoesNotReviveAnExpiredManifest) {
  // A minute ago, used as the version: accepting it tells the launcher that time has reached at
  // least now - 60.
  const int64_t published = now() - 60;
  const std::string current = manifest(published, {{"expires", now() + 3600}});
  serve(current, sign(current));
  ASSERT_EQ(run().back(), kUpdated);
  // The same version, signed for a shorter time that is over.
  const std::string expired = manifest(published, {{"expires", published - 1}});
  // The launcher's clock now reads a day ago, so an expiry of now - 61 looks almost a day away.
  // The version equals the floor and passes; what refuses the manifest is that now - 61 lies
  // before the accepted now - 60.
  clock.offset = -std::chrono::hours(24);
  l.cache().loadText("{}");
  l.cache().load(hashCacheFile(l.setup().paths.dataDir));
  box.write("client/System/a.u", "old");
  serve(expired, sign(expired));
  EXPECT_EQ(run().back(), ev("onDone", false, kStale));
  EXPECT_EQ(box.read("client/System/a.u"), "old");
}

// A manifest expired by this computer's clock while the server's "Date" says
// it is not: the player hears that the clock is ahead. Without that word
// from the server, or with the server agreeing, it is the usual refusal.
TEST_F(SignedUpdateTest, AClockFarAheadIsNamedAsTheLikelyCause) {
  // The server is taken to have the right time; the launcher's clock alone is moved.
  const int64_t serverNow = now();
  // Five years ahead, at noon: the day shown cannot change while the test runs.
  clock.offset = std::chrono::seconds(int64_t{5} * 365 * 86400 + 43200 - serverNow % 86400);
  // Expires in an hour by real time, which is about five years ago by the launcher's clock.
  const std::string body = manifest(3000);
  const std::string signature = sign(body);
  const std::string ahead =
      "A data deste computador (" + dayText(serverNow + clock.offset.count()) +
      ") está adiantada em relação à do servidor (" + dayText(serverNow) +
      "), e por isso a lista de atualizações parece vencida. Nada foi baixado nem alterado. "
      "Acerte a data e a hora do computador e tente de novo.";
  const struct {
    const char* name;
    // The date travels on the signature's reply; the manifest's reply is the same in the three
    // cases.
    Reply signatureReply;
    std::string message;
  } cases[] = {
      {"the server's date before the expiry",
       Reply::ok(signature).header("Date", httpDate(serverNow)), ahead},
      {"no date", Reply::ok(signature), kStale},
      {"the server's date after the expiry",
       Reply::ok(signature).header("Date", httpDate(now() + 7200)), kStale},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.serve("/api/launcher", Reply::ok(body));
    server.serve("/api/launcher.sig", c.signatureReply);
    EXPECT_EQ(run(), (std::vector<std::string>{kConsulting, ev("onDone", false, c.message)}));
    EXPECT_EQ(box.read("client/System/a.u"), "old");
  }
}

// Play starts only the client the last run verified: a run that refused,
// could not read or could not fetch the manifest, or failed a download takes
// back what the run before it verified.
TEST_F(SignedUpdateTest, PlayWaitsForARunThatVerifiedTheClient) {
  l.setPage(Page(nullptr, &events));  // no window to close after the start
  box.write("client/system/q4.exe", "#!/bin/sh\n");
  // Without the execute bit the script could not be started on Linux, and the last part of the
  // test would fail for that reason.
  chmod(box.path("client/system/q4.exe").c_str(), 0755);
  const std::string notVerified =
      "O client do Q4 Vord Helm não foi verificado. Clique em Verificar arquivos.";
  const std::string body = manifest(5000);
  const std::string signature = sign(body);
  // Signed with a trusted key later on, so it passes the signature and fails because "files" is
  // text where a list belongs.
  const std::string unreadable = manifest(5000, {{"files", "System/a.u"}});
  const struct {
    const char* name;
    std::function<void()> arrange;
  } cases[] = {
      {"manifest refused", [&] { serve(body, sign(body, "other")); }},
      {"manifest unreadable", [&] { serve(unreadable, sign(unreadable)); }},
      {"manifest not fetched", [&] { server.serve("/api/launcher", Reply::withStatus(404)); }},
      {"a download failed",
       [&] {
         // Both halves are needed: a stale file so that there is a download, and a 404 so that it
         // fails.
         box.write("client/System/a.u", "old");
         server.serve("/atualizacoes/System/a.u", Reply::withStatus(404));
       }},
  };
  // play() returns the message for the player; an empty string means that the client was started.
  EXPECT_EQ(play(playContextOf(l)), notVerified) << "no run yet";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the 404 that a case may have left, so each round begins with a run that verifies the
    // client.
    server.serve("/atualizacoes/System/a.u", Reply::ok("fresh"));
    serve(body, signature);
    // Compares the start of the line alone: the first round downloads a.u and the later ones find
    // it current, with different messages.
    ASSERT_TRUE(run().back().starts_with("onDone [true,"));
    c.arrange();
    ASSERT_TRUE(run().back().starts_with("onDone [false,"));
    EXPECT_EQ(play(playContextOf(l)), notVerified);
  }
  EXPECT_TRUE(starter.started.empty());
  // The last case left a.u stale and its address at 404, so this run has one file to fetch and
  // ends in kUpdated.
  server.serve("/atualizacoes/System/a.u", Reply::ok("fresh"));
  serve(body, signature);
  EXPECT_EQ(run().back(), kUpdated);
  EXPECT_EQ(play(playContextOf(l)), "");
  EXPECT_EQ(starter.started.size(), 1u);
}

}  // namespace
}  // namespace vdh
