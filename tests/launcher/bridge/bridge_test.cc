/*
 * Tests the script functions that the page calls and the scripts sent back to it, with a real
 * launcher behind a web view kept in memory. The Bridge fixture joins a local test server, a
 * client tree in the sandbox and a recorded xdg-open, then binds the functions to the view. A test
 * passes view.call a name and the arguments as JSON text, and gets back whether the call resolved
 * and its JSON value. Update runs go on in the background after the answer, so tests wait for
 * server hits and the destructor waits for the run to end.
 */
#include "launcher/bridge/bridge.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "base/files.h"
#include "formats/launcher_data.h"
#include "launcher/play/language_packs.h"
#include "launcher/session/launcher.h"
#include "platform/linux/desktop_linux.h"
#include "platform/linux/http_curl.h"
#include "support/client_tree.h"
#include "support/map_environment.h"
#include "support/memory_webview.h"
#include "support/posix_fake_program.h"
#include "support/test_server.h"

namespace vdh {
namespace {

using namespace std::chrono_literals;
using test::Reply;

// The nine in their fixed order, then the ones added after them.
const std::vector<std::string> kNames = {
    "vdhInit",   "vdhUpdate",       "vdhPlay",      "vdhOpen",          "vdhStatus",
    "vdhIdioma", "vdhInstalar",     "vdhCancelar",  "vdhEscolherPasta", "vdhDiagnostico",
    "vdhConfig", "vdhSalvarConfig", "vdhAbrirPasta"};

class Bridge : public test::SandboxTest {
 protected:
  // The server's address has to be in the settings before a bound function is called. statusLimit
  // is cut to 500 ms so that the slow reply in the status test, held back for 2000 ms, surely runs
  // over it.
  Bridge() {
    l.setup().settings.server = server.origin();
    l.setHttp(newHttpClient(l.timings().httpClient()));
    l.setup().timings.statusLimit = 500ms;
    l.setPage(Page(&view, &events));
    bindScriptFunctions(l, view);
  }

  // An update run started by a test works on the launcher in the background:
  // it must have ended before the launcher goes away.
  ~Bridge() override {
    // No request to this address means that no update run got going, so there is nothing to wait
    // for. Otherwise the run counts as over once onDone has been sent to the page and the launcher
    // is no longer working; the script alone does not show that the work has ended.
    if (server.hits("/api/launcher") == 0) return;
    test::waitFor([&] {
      for (const auto& s : view.scripts()) {
        if (s.rfind("window.onDone", 0) == 0) return !l.work().isWorking();
      }
      return false;
    });
    std::this_thread::sleep_for(50ms);
  }

  Json answerValue(const test::MemoryWebView::Answer& a) { return Json::parse(a.json); }

  // The order matters: tree takes pointers to env and desktop, l refers into tree, and events
  // refers to view. Members are destroyed in reverse, so view and events go before the launcher
  // that was given their addresses.
  test::TestServer server;
  test::MapEnvironment env;
  LinuxDesktop desktop;
  test::ClientTree tree{box, "system", {.env = &env, .desktop = &desktop}};
  Launcher& l = tree.launcher();
  test::MemoryWebView view;
  PageEvents events{view};
  test::FakeProgram browser{box, "xdg-open"};
};

TEST_F(Bridge, BindsTheNineFunctionsInTheirOrderThenTheAddedOnes) {
  EXPECT_EQ(view.order(), kNames);
}

TEST_F(Bridge, ArgumentsThatDoNotFitAreRejectedBeforeAnyNativeCall) {
  struct Case {
    const char* fn;
    const char* args;
  };
  const Case cases[] = {
      {"vdhUpdate", "[]"},
      {"vdhUpdate", "[\"true\"]"},
      {"vdhUpdate", "[1]"},
      {"vdhUpdate", "[true,true]"},
      {"vdhUpdate", "[{}]"},
      {"vdhIdioma", "[]"},
      {"vdhIdioma", "[true]"},
      {"vdhIdioma", "[\"en\",\"pt\"]"},
      {"vdhIdioma", "[[\"en\"]]"},
      {"vdhIdioma", "{\"0\":\"en\"}"},
      {"vdhIdioma", "en"},
      {"vdhOpen", "[]"},
      {"vdhOpen", "[42]"},
      {"vdhOpen", "[\"https://a/\",1]"},
      {"vdhInit", "[1]"},
      {"vdhPlay", "[null]"},
      {"vdhStatus", "[\"x\"]"},
      {"vdhInstalar", "[]"},
      {"vdhInstalar", "[false]"},
      {"vdhCancelar", "[false]"},
      {"vdhEscolherPasta", "[\"\"]"},
  };
  for (const auto& c : cases) {
    auto a = view.call(c.fn, c.args);
    EXPECT_FALSE(a.ok) << c.fn << c.args;
    // Parsing without exceptions turns bad JSON into a value that is no string, so the check below
    // fails with the case's name instead of ending the loop.
    Json why = Json::parse(a.json, nullptr, false);
    EXPECT_TRUE(why.is_string() && !why.get<std::string>().empty()) << c.fn << c.args << a.json;
  }
  // An update runs in the background, so a count taken at once could be zero even if one had
  // started.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(server.hits("/api/launcher"), 0) << "an update run started";
  EXPECT_EQ(server.hits("/api/status"), 0);
  EXPECT_EQ(l.dados().get().Idioma, "");
  EXPECT_FALSE(box.exists("data/launcher.json"));
  EXPECT_TRUE(browser.runs().empty());

  // The same functions with fitting arguments do reach the native side.
  EXPECT_TRUE(view.call("vdhUpdate", "[false]").ok);
  EXPECT_TRUE(server.waitForHits("/api/launcher", 1));
  EXPECT_EQ(view.call("vdhIdioma", "[\"en\"]").json, "\"en\"");
}

TEST_F(Bridge, NullStandsForFalseOrTheEmptyText) {
  // Null passes the argument check and reaches the native side: the empty language gives the
  // default pt, the empty link is refused for being no link, and the update starts as with false.
  auto idioma = view.call("vdhIdioma", "[null]");
  EXPECT_TRUE(idioma.ok);
  EXPECT_EQ(idioma.json, "\"pt\"");
  auto open = view.call("vdhOpen", "[null]");
  EXPECT_FALSE(open.ok);
  EXPECT_EQ(open.json, "\"link inválido\"");
  auto update = view.call("vdhUpdate", "[null]");
  EXPECT_TRUE(update.ok);
  EXPECT_EQ(update.json, "null");
  EXPECT_TRUE(server.waitForHits("/api/launcher", 1));
}

TEST_F(Bridge, OutcomesBecomeResolutionsOrRejections) {
  struct Case {
    const char* fn;
    const char* args;
    bool ok;
    const char* json;
  };
  // A function with nothing to return resolves to null. A missing client does not reject vdhPlay,
  // which resolves with the message for the player.
  const Case cases[] = {
      {"vdhCancelar", "[]", true, "null"},
      {"vdhIdioma", "[\"en\"]", true, "\"en\""},
      {"vdhIdioma", "[\"EN\"]", true, "\"en\""},
      {"vdhOpen", "[\"https://q4.example/\"]", true, "null"},
      {"vdhOpen", "[\"ftp://q4.example/\"]", false, "\"link inválido\""},
      {"vdhPlay", "[]", true,
       "\"O client do Q4 Vord Helm não está instalado. Clique em Instalar client.\""},
  };
  for (const auto& c : cases) {
    auto a = view.call(c.fn, c.args);
    EXPECT_EQ(a.ok, c.ok) << c.fn << c.args;
    EXPECT_EQ(a.json, c.json) << c.fn << c.args;
  }
}

TEST_F(Bridge, InitDescribesTheClientAndTheLanguage) {
  l.setClientDir("");
  auto bare = answerValue(view.call("vdhInit", "[]"));
  std::vector<std::string> keys;
  for (auto& [k, v] : bare.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"server", "clientOk", "client", "oldClient",
                                            "instalarEm", "idiomas", "idioma", "signedReleases"}));
  EXPECT_EQ(bare["server"], server.origin());
  EXPECT_EQ(bare["clientOk"], false);
  EXPECT_EQ(bare["client"], "");
  EXPECT_EQ(bare["idiomas"], false);
  EXPECT_EQ(bare["idioma"], "pt");
  EXPECT_TRUE(bare["instalarEm"].is_string());

  tree.makeClient();
  tree.pack("pt", "Core.int", "pt");
  tree.pack("en", "Core.int", "en");
  l.setClientDir(tree.clientRoot());
  setIdioma(l.dados(), l.paths().dataDir, "en");
  auto full = answerValue(view.call("vdhInit", "[]"));
  EXPECT_EQ(full["clientOk"], true);
  EXPECT_EQ(full["client"], tree.clientRoot());
  EXPECT_EQ(full["idiomas"], true);
  EXPECT_EQ(full["idioma"], "en");
}

// The page marks a build without release keys and reads "/api/config" only there.
TEST_F(Bridge, InitSaysWhetherTheBuildHasReleaseKeys) {
  l.setup().trustedKeys.clear();
  EXPECT_EQ(answerValue(view.call("vdhInit", "[]"))["signedReleases"], false);
  l.setup().trustedKeys = {"MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE"};
  EXPECT_EQ(answerValue(view.call("vdhInit", "[]"))["signedReleases"], true);
}

TEST_F(Bridge, StatusFoldsEveryFailureIntoUnreachable) {
  struct Case {
    const char* name;
    Reply reply;
    Json expect;
  };
  const Json down = {{"reachable", false}};
  // The status code outranks the body, as the 500 carries a usable object. A reply that itself
  // says reachable false is overwritten, since an answer did arrive. In the last case the leading
  // object is read and the text after it ignored.
  const Case cases[] = {
      {"500", Reply::withStatus(500, "{\"login\":true}"), down},
      {"404", Reply::withStatus(404), down},
      {"array", Reply::ok("[1,2]"), down},
      {"string", Reply::ok("\"up\""), down},
      {"number", Reply::ok("12"), down},
      {"null", Reply::ok("null"), down},
      {"syntax", Reply::ok("{\"login\":"), down},
      {"empty", Reply::ok(""), down},
      {"too slow", Reply::ok("{}").delayHeaders(2000ms), down},
      {"object",
       Reply::ok("{\"login\":true,\"game\":false,\"online\":7}"),
       {{"login", true}, {"game", false}, {"online", 7}, {"reachable", true}}},
      {"server says unreachable",
       Reply::ok("{\"reachable\":false,\"online\":0}"),
       {{"reachable", true}, {"online", 0}}},
      {"first value only",
       Reply::ok(" {\"online\":1} trailing [garbage"),
       {{"online", 1}, {"reachable", true}}},
  };
  for (const auto& c : cases) {
    server.serve("/api/status", c.reply);
    auto a = view.call("vdhStatus", "[]");
    EXPECT_TRUE(a.ok) << c.name;
    EXPECT_EQ(answerValue(a), c.expect) << c.name;
  }
  server.stop();
  EXPECT_EQ(status(l), down) << "server gone";
}

TEST_F(Bridge, OpenAcceptsOnlyExactHttpPrefixesAndPassesOneArgument) {
  for (const char* bad : {"HTTPS://q4.example/", "Http://q4.example/", "ftp://q4.example/", "",
                          " http://q4.example/", "http:/q4.example/", "javascript:alert(1)"}) {
    EXPECT_EQ(openURL(l.platform().desktop, bad).text, "link inválido") << bad;
  }
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(browser.runs().empty());

  // A shell would split this at the space and run touch, leaving a file x in the working folder.
  // The browser must get it whole as one argument.
  const std::string odd = "http://q4.example/a b?c=\"d\"&e=$(touch x);f";
  EXPECT_TRUE(openURL(l.platform().desktop, odd).ok());
  EXPECT_TRUE(openURL(l.platform().desktop, "https://q4.example/").ok());
  ASSERT_TRUE(browser.waitForRuns(2));
  std::set<std::vector<std::string>> got;
  for (const auto& run : browser.runs()) {
    got.insert(run.args);
    EXPECT_FALSE(exists(run.cwd + "/x"));
  }
  EXPECT_EQ(got, (std::set<std::vector<std::string>>{{odd}, {"https://q4.example/"}}));
}

TEST_F(Bridge, OpenReportsABrowserThatCannotStart) {
  // Copied before setenv, which may invalidate the pointer from getenv. The empty folder as PATH
  // hides xdg-open, and PATH is put back before the checks.
  const char* old = std::getenv("PATH");
  std::string saved = old ? old : "";
  makeDirs(box.path("nothing"));
  setenv("PATH", box.path("nothing").c_str(), 1);
  Error e = openURL(l.platform().desktop, "https://q4.example/");
  setenv("PATH", saved.c_str(), 1);
  EXPECT_TRUE(e.failed());
  EXPECT_NE(e.text, "link inválido");
  EXPECT_FALSE(e.text.empty());
}

TEST(PageEventsScript, EveryArgumentIsJsonAndTheCallIsGuarded) {
  // U+2028 and U+2029 are legal in JSON but ended the line inside older JavaScript string
  // literals, so they go out escaped. The guard in front of the call makes the script do nothing
  // when the page has no such handler.
  Json args = Json::array(
      {"a\"b\\c\nd\u2028e\u2029f", 3, true, Json::object({{"k", "v"}}), Json::array({1, "x"})});
  EXPECT_EQ(PageEvents::script("onStage", args),
            "window.onStage && window.onStage(\"a\\\"b\\\\c\\nd\\u2028e\\u2029f\",3,true,"
            "{\"k\":\"v\"},[1,\"x\"])");
  EXPECT_EQ(PageEvents::script("onCancel", Json::array()), "window.onCancel && window.onCancel()");
}

// The report a player copies: what the launcher is, where its client is, and
// only the last lines of its log.
TEST_F(Bridge, DiagnosticReportCarriesTheFactsAndTheLogsLastLines) {
  l.log().open(box.path("data/launcher.log"));
  // Events 0 to 59 are written and the last 50 are 10 to 59, so 10 must be in the report and 9
  // must not.
  for (int i = 0; i < 60; ++i) l.log().write("evento " + std::to_string(i));
  auto a = view.call("vdhDiagnostico", "[]");
  ASSERT_TRUE(a.ok);
  const std::string report = answerValue(a).get<std::string>();
  const std::vector<std::string> wanted = {"Versão: ",
                                           "Sistema: sistema de teste",
                                           "Servidor: " + server.origin(),
                                           "Assinatura: versão sem assinatura",
                                           "Pasta do client: " + l.clientDir() + " (livre: ",
                                           " evento 59\n"};
  for (const auto& want : wanted) {
    EXPECT_NE(report.find(want), std::string::npos) << want << "\n" << report;
  }
  EXPECT_NE(report.find(" evento 10\n"), std::string::npos);
  EXPECT_EQ(report.find(" evento 9\n"), std::string::npos) << "only the last 50 lines";
}

// The settings panel saves into launcher.ini beside the launcher, keeping the
// owner's lines, and refuses values the launcher would not read as meant.
TEST_F(Bridge, SettingsAreSavedIntoLauncherIniKeepingItsOtherLines) {
  l.setup().paths.exeDir = box.path("launcher");
  const std::string ini =
      "# servidor da comunidade\r\nservidor = " + server.origin() + "\r\nlimite_kbps = 0\r\n";
  box.write("launcher/launcher.ini", ini);
  EXPECT_EQ(answerValue(view.call("vdhConfig", "[]")),
            (Json{{"limiteKbps", 0}, {"downloads", 8}, {"pasta", l.clientDir()}}));

  // Numbers travel as text and the empty string means success. The existing limit is replaced in
  // its place, the missing key is appended, and the comment and CRLF endings stay.
  EXPECT_EQ(view.call("vdhSalvarConfig", "[\"2048\",\"3\"]").json, "\"\"");
  EXPECT_EQ(box.read("launcher/launcher.ini"),
            "# servidor da comunidade\r\nservidor = " + server.origin() +
                "\r\nlimite_kbps = 2048\r\ndownloads_simultaneos = 3\r\n");
  // vdhConfig shows the saved value at once, while l.settings() keeps the one the launcher is
  // running with.
  EXPECT_EQ(answerValue(view.call("vdhConfig", "[]"))["limiteKbps"], 2048);
  EXPECT_EQ(l.settings().limiteKbps, 0) << "the cap counts from the next start";

  // 17 and 0 lie just outside the accepted 1 to 16. One field is bad in each case and the other is
  // valid, so the message can be traced to the field that caused it.
  const std::pair<const char*, const char*> refused[] = {
      {"[\"1,5\",\"3\"]",
       "O limite de download precisa ser um número inteiro de KB/s (0 para sem limite)."},
      {"[\"-1\",\"3\"]",
       "O limite de download precisa ser um número inteiro de KB/s (0 para sem limite)."},
      {"[\"0\",\"17\"]", "Downloads simultâneos precisa ser um número de 1 a 16."},
      {"[\"0\",\"0\"]", "Downloads simultâneos precisa ser um número de 1 a 16."},
  };
  for (const auto& [args, why] : refused) {
    EXPECT_EQ(answerValue(view.call("vdhSalvarConfig", args)), Json(why)) << args;
  }
  // A refused save must leave the file alone; writing the valid limit 0 from the last two cases
  // would have replaced 2048.
  EXPECT_NE(box.read("launcher/launcher.ini").find("limite_kbps = 2048"), std::string::npos);
}

}  // namespace
}  // namespace vdh
