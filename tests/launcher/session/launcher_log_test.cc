/*
 * Checks what the launcher's log contains, from the form of a single line to the record of a whole
 * update run. The first tests drive the log directly: timestamps, lines written before a file is
 * open, and many threads with small files. The run tests then wrap the HTTP client and the page's
 * events so that both report to the log, run updates against a test server and search the
 * resulting text.
 */
#include "launcher/session/launcher_log.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "launcher/session/build_identity.h"
#include "launcher/session/logged_events.h"
#include "launcher/session/logged_http.h"
#include "launcher/update/update_run.h"
#include "platform/linux/http_curl.h"
#include "support/sha256_of.h"
#include "support/update_fixture.h"

namespace vdh {
namespace {

using test::Reply;
using test::sha256Of;

// The input is nanoseconds since 1970, and what lies below a millisecond is dropped: a remainder
// of 123'456'789 prints as .123.
TEST(LogTimestamp, IsUtcWithMilliseconds) {
  EXPECT_EQ(logTimestamp(0), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(logTimestamp(1'767'225'599'999'000'000), "2025-12-31T23:59:59.999Z");
  EXPECT_EQ(logTimestamp(951'782'400'123'456'789), "2000-02-29T00:00:00.123Z");
}

class LauncherLogTest : public test::SandboxTest {
 protected:
  SystemClock clock;
};

// Lines written before open() are kept and come out ahead of later ones. The newline inside the
// first becomes a space, since readers of the log take one line as one entry.
TEST_F(LauncherLogTest, LinesFromBeforeTheFileAreWrittenFirstOnOneLineEach) {
  LauncherLog log(clock);
  log.write("launcher.ini: aviso\nem duas linhas");
  log.open(box.path("launcher.log"));
  log.write("depois");
  auto lines = log.lastLines(10);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z )"
                                                    R"(launcher\.ini: aviso em duas linhas)")))
      << lines[0];
  EXPECT_TRUE(lines[1].ends_with(" depois"));
}

TEST_F(LauncherLogTest, EveryLineFromManyThreadsArrivesWhole) {
  LauncherLog log(clock);
  // A line takes about 31 bytes, so 200 of them need some 6 KB. That overflows one file of 4096
  // bytes but fits in three, so the lines are spread over files and none may be missing from
  // lastLines().
  log.open(box.path("launcher.log"), {.maxBytes = 4096, .files = 3});
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&log, t] {
      for (int i = 0; i < 50; ++i) log.write("t" + std::to_string(t) + " " + std::to_string(i));
    });
  }
  for (auto& t : threads) t.join();
  auto lines = log.lastLines(1000);
  ASSERT_FALSE(lines.empty());
  for (const auto& line : lines) {
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(\S+ t\d \d+)"))) << line;
  }
  EXPECT_EQ(lines.size(), 200u);
}

// No keys means an unsigned build. The fingerprint is the first 16 hex digits of the SHA-256 of
// the decoded key, not of its Base64 text.
TEST(SigningDescription, NamesEachKeyByAShortFingerprint) {
  const Sha256Factory sha = osPlatform().createSha256;
  EXPECT_EQ(signingDescription({}, sha), "versão sem assinatura");
  // "AAEC" is the bytes 00 01 02.
  EXPECT_EQ(
      signingDescription({"AAEC"}, sha),
      "versão assinada (chave SHA-256 " + sha256Of(std::string("\0\1\2", 3)).substr(0, 16) + ")");
}

// A run against the fault-injecting server as a launcher whose server address
// carries a user name and password writes what happened, and neither of them.
class RunLogTest : public test::UpdateFixture {
 protected:
  RunLogTest() {
    const std::string origin = server.origin();
    l.setup().settings.server =
        "http://ana:segredo@" + origin.substr(std::string("http://").size());
    l.log().open(box.path("data/launcher.log"));
    l.setHttp(logFailedRequests(newHttpClient(l.timings().httpClient()), l.log()));
    // The page reports to logged, which writes to the log and passes each event on to events,
    // where the tests can still count them.
    l.setPage(Page(nullptr, &logged));
  }

  void publish(const std::string& content, std::vector<Reply> fileReplies) {
    Json manifest = {{"files", Json::array({{{"path", "system\\q4.exe"},
                                             {"size", content.size()},
                                             {"sha256", sha256Of(content)}}})}};
    server.serve("/api/launcher", Reply::ok(manifest.dump()));
    server.serve("/atualizacoes/system/q4.exe", std::move(fileReplies));
  }

  std::string logText() {
    // Flushed first so that the read covers every line written so far.
    l.log().flush();
    return box.read("data/launcher.log");
  }

  LoggedEvents logged{&events, l.log()};
};

TEST_F(RunLogTest, FailedRequestsStagesAndReplacedFilesAreLogged) {
  server.serve("/api/launcher", Reply::withStatus(503));
  update(updateContextOf(l), false);
  const std::string newGame = "jogo novo";
  // The first transfer breaks off after 3 bytes and the next is whole, so this run logs a failed
  // request and still replaces the file.
  publish(newGame, {Reply::ok(newGame).cutAfter(3), Reply::ok(newGame)});
  update(updateContextOf(l), false);

  const std::string log = logText();
  const std::string manifestUrl = server.url("/api/launcher");
  const std::vector<std::string> inOrder{
      "etapa: Consultando atualizações…",
      "requisição falhou: " + manifestUrl + ": o servidor respondeu 503",
      "falhou: Não foi possível falar com o servidor de atualizações.",
      "etapa: Consultando atualizações…",
      "etapa: Baixando 1 de 1: system\\q4.exe",
      "requisição falhou: " + server.url("/atualizacoes/system/q4.exe") + ": ",
      "arquivo substituído: system\\q4.exe",
      "concluído: Atualização concluída: 1 arquivo(s) atualizados.",
  };
  // Each search starts after the previous match, so the order counts while other lines may lie
  // between. The repeated "Consultando" entry must therefore be found twice, once for each run.
  size_t at = 0;
  for (const auto& want : inOrder) {
    const size_t found = log.find(want, at);
    ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << want << "\n"
                                        << log;
    at = found + want.size();
  }
  EXPECT_EQ(log.find("segredo"), std::string::npos) << log;
  // The user name is searched for as bare letters, so a log text that happened to contain them
  // would fail here too.
  EXPECT_EQ(log.find("ana"), std::string::npos) << log;
  EXPECT_EQ(events.named("onDone").size(), 2u) << "the page still hears every event";
}

TEST_F(RunLogTest, StartLineNamesVersionSystemServerAndSigning) {
  platform.osName = "Windows 10.0.19045";
  l.log().write(startLine(l));
  const std::string log = logText();
  EXPECT_NE(log.find("início: launcher " + launcherVersion() + ", Windows 10.0.19045, servidor " +
                     server.origin() + ", versão sem assinatura"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("segredo"), std::string::npos);
}

}  // namespace
}  // namespace vdh
