/*
 * Checks how the launcher keeps its language and client folder in a small JSON file, and how it
 * uses them to find a client. Encoding and decoding are tested as plain text first; saving and
 * loading then go through the data folder, also with two threads saving at once. The client tests
 * build folders in the sandbox, set up the fixture's launcher and ask which folder holds a client,
 * which one is in use and which to suggest for an install.
 */
#include "formats/launcher_data.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/files.h"
#include "launcher/client/client_folder.h"
#include "launcher/session/data_folder.h"
#include "launcher/session/launcher_data_store.h"
#include "support/launcher_fixture.h"

namespace vdh {
namespace {

using test::LauncherTest;

// An empty member is left out instead of being written as "", so two empty ones give just {}.
// Quotes and backslashes are escaped, while UTF-8 goes through as raw bytes, and no newline ends
// the text.
TEST(EncodeDados, WritesTheFileByteForByte) {
  struct Case {
    LauncherData d;
    const char* bytes;
  };
  const Case cases[] = {
      {{"", ""}, "{}"},
      {{"pt", ""}, "{\n  \"idioma\": \"pt\"\n}"},
      {{"", "D:\\Jogos\\Q4 Vord Helm"},
       "{\n  \"pasta_client\": \"D:\\\\Jogos\\\\Q4 Vord Helm\"\n}"},
      {{"en", "/home/p/Q4 \"Vord\" Helm"},
       "{\n  \"idioma\": \"en\",\n  \"pasta_client\": \"/home/p/Q4 \\\"Vord\\\" Helm\"\n}"},
      {{"pt", "C:\\Jogos\\S\xC3\xA3o"},
       "{\n  \"idioma\": \"pt\",\n  \"pasta_client\": "
       "\"C:\\\\Jogos\\\\S\xC3\xA3o\"\n}"},
  };
  for (const auto& c : cases) EXPECT_EQ(encodeDados(c.d), c.bytes);
}

// FF and FE never occur in UTF-8. Encoding must still give JSON that decodes, or one odd folder
// name would cost the language setting too.
TEST(EncodeDados, SurvivesBytesThatAreNotUtf8) {
  std::string text = encodeDados({"pt", "C:\\\xFF\xFEx"});
  EXPECT_EQ(decodeDados(text).Idioma, "pt");
}

// Decoding is all or nothing: where idioma is a good "en" but pasta_client is an array, or text
// follows the closing brace, the valid part is dropped as well.
TEST(DecodeDados, AnyFailureGivesEmptyData) {
  const char* broken[] = {
      "",
      "{",
      "nao e json",
      "[\"pt\"]",
      "\"pt\"",
      "{\"idioma\": 5}",
      "{\"idioma\": \"en\", \"pasta_client\": [\"D:\\\\x\"]}",
      "{\"idioma\": \"en\"} lixo",
  };
  for (const char* text : broken) {
    auto d = decodeDados(text);
    EXPECT_EQ(d.Idioma, "") << text;
    EXPECT_EQ(d.PastaClient, "") << text;
  }
}

// Unknown members may hold values of another type, even nested ones. A null idioma counts as
// absent and pasta_client is still read, whereas the number 5 above empties both.
TEST(DecodeDados, ReadsTheTwoMembersAndIgnoresTheRest) {
  auto d = decodeDados(
      "{\"versao\": 3, \"pasta_client\": \"D:\\\\Q4\", \"idioma\": \"en\", \"x\": {\"y\": []}}");
  EXPECT_EQ(d.Idioma, "en");
  EXPECT_EQ(d.PastaClient, "D:\\Q4");
  EXPECT_EQ(decodeDados("{\"idioma\": null, \"pasta_client\": \"E:\\\\\"}").PastaClient, "E:\\");
}

class DadosFileTest : public LauncherTest {
 protected:
  // Sets only the path. The folder does not exist until a test makes it, which the missing-file
  // and missing-folder tests rely on.
  DadosFileTest() { l.setup().paths.dataDir = box.path("data"); }
};

TEST_F(DadosFileTest, SaveThenLoadGivesTheSameData) {
  makeDirs(l.setup().paths.dataDir);
  l.dados().setIdioma("en");
  saveDados(l.dados(), l.paths().dataDir);
  EXPECT_EQ(box.read("data/launcher.json"), "{\n  \"idioma\": \"en\"\n}");
  l.dados().setClientFolder("D:\\Q4 Vord Helm");
  saveDados(l.dados(), l.paths().dataDir);
  EXPECT_FALSE(box.exists("data/launcher.json.tmp"));
#ifndef _WIN32
  auto perms = fs::status(toPath(box.path("data/launcher.json"))).permissions();
  EXPECT_EQ(perms & fs::perms::all, static_cast<fs::perms>(0644));
#endif
  // A second launcher has its own data, so the values below can only have come from the file.
  Launcher other(platform);
  other.setup().paths.dataDir = l.setup().paths.dataDir;
  loadDados(other.dados(), other.paths().dataDir);
  EXPECT_EQ(other.dados().get().Idioma, "en");
  EXPECT_EQ(other.dados().get().PastaClient, "D:\\Q4 Vord Helm");
}

TEST_F(DadosFileTest, MissingOrBrokenFileLoadsEmpty) {
  // Put in memory first to show that loading a missing file clears the data and does not leave it
  // as it was.
  l.dados().setIdioma("en");
  loadDados(l.dados(), l.paths().dataDir);
  EXPECT_EQ(l.dados().get().Idioma, "");
  box.write("data/launcher.json", "{\"idioma\": 5}");
  loadDados(l.dados(), l.paths().dataDir);
  EXPECT_EQ(l.dados().get().Idioma, "");
  box.write("data/launcher.json", "{\"idioma\": \"pt\", ");
  loadDados(l.dados(), l.paths().dataDir);
  EXPECT_EQ(l.dados().get().Idioma, "");
}

TEST_F(DadosFileTest, SaveIntoAMissingFolderLeavesNothing) {
  l.dados().setIdioma("pt");
  saveDados(l.dados(), l.paths().dataDir);
  EXPECT_FALSE(box.exists("data"));
}

// This thread reads while two others set and save through the same store. A read may find no file
// before the first save, but half a file would decode to an empty idioma and fail the check.
TEST_F(DadosFileTest, OverlappingSavesAlwaysLeaveAWholeFile) {
  makeDirs(l.setup().paths.dataDir);
  auto saver = [this](const char* idioma) {
    for (int i = 0; i < 100; ++i) {
      l.dados().setIdioma(idioma);
      saveDados(l.dados(), l.paths().dataDir);
    }
  };
  std::thread a(saver, "pt");
  std::thread b(saver, "en");
  for (int i = 0; i < 100; ++i) {
    auto text = readWholeFile(launcherDataFile(l.paths().dataDir));
    if (text.ok()) {
      auto idioma = decodeDados(text.value).Idioma;
      EXPECT_TRUE(idioma == "pt" || idioma == "en") << text.value;
    }
  }
  a.join();
  b.join();
  // The file must also agree with memory. If a save copied the data, was overtaken by a newer save
  // and wrote last, "pt" could stay on disk with "en" in memory.
  EXPECT_EQ(box.read("data/launcher.json"), encodeDados(l.dados().get()));
  EXPECT_FALSE(box.exists("data/launcher.json.tmp"));
}

class ClientTest : public LauncherTest {
 protected:
  std::string client(const std::string& name, const std::string& sys = "system") {
    box.write(name + "/" + sys + "/q4.exe", "MZ");
    box.write(name + "/" + sys + "/vdh_client.ini", "");
    return box.path(name);
  }
};

// temClient needs a regular file q4.exe and a vdh_client.ini, file or folder, in sysDir. In this
// table temClientAntigo holds just when temClient does not and system/q4.exe exists in some form.
// It looks under system even when sysDir is "Bin".
TEST_F(ClientTest, RecognisesAClientByExecutableAndMarker) {
  struct Case {
    const char* name;
    std::vector<std::string> files;  // a trailing "/" makes a folder
    std::string sysDir;
    bool client;
    bool oldClient;
  };
  const Case cases[] = {
      {"both files", {"system/q4.exe", "system/vdh_client.ini"}, "system", true, false},
      {"no marker", {"system/q4.exe"}, "system", false, true},
      {"executable is a folder",
       {"system/q4.exe/", "system/vdh_client.ini"},
       "system",
       false,
       true},
      {"marker is a folder", {"system/q4.exe", "system/vdh_client.ini/"}, "system", true, false},
      {"marker only", {"system/vdh_client.ini"}, "system", false, false},
      {"other system folder", {"Bin/q4.exe", "Bin/vdh_client.ini"}, "Bin", true, false},
      {"other system folder, old layout",
       {"system/q4.exe", "system/vdh_client.ini"},
       "Bin",
       false,
       true},
      {"nested system folder", {"a/b/q4.exe", "a/b/vdh_client.ini"}, "a/b", true, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string folder = "case" + std::to_string(n++);
    makeDirs(box.path(folder));
    for (const auto& f : c.files) {
      if (f.back() == '/') {
        makeDirs(box.path(folder + "/" + f));
      } else {
        box.write(folder + "/" + f, "x");
      }
    }
    l.setup().settings.sysDir = c.sysDir;
    l.setup().paths.exeDir = box.path(folder);
    EXPECT_EQ(temClient(l.settings(), box.path(folder)), c.client) << c.name;
    EXPECT_EQ(temClientAntigo(l.settings(), l.paths().exeDir), c.oldClient) << c.name;
  }
  EXPECT_FALSE(temClient(l.settings(), ""));
}

// The order is iniClient, the launcher's own folder, the saved folder, then "". Both beside and
// saved hold clients at the start, so only the order decides; each step removes the current
// winner.
TEST_F(ClientTest, ResolveClientTakesTheFirstThatApplies) {
  std::string beside = client("launcher");
  std::string saved = client("salvo");
  std::string empty = box.path("vazio");
  makeDirs(empty);

  l.setup().paths.exeDir = beside;
  l.dados().setClientFolder(saved);
  // A folder named in the settings wins even if it does not exist, so the caller must still ask
  // temClient about the result.
  l.setup().settings.iniClient = box.path("nao-existe");
  l.setClientDir(resolvedClient(l.settings(), l.paths().exeDir, l.dados()));
  EXPECT_EQ(l.clientDir(), box.path("nao-existe"));
  EXPECT_FALSE(temClient(l.settings(), l.clientDir()));

  l.setup().settings.iniClient.clear();
  l.setClientDir(resolvedClient(l.settings(), l.paths().exeDir, l.dados()));
  EXPECT_EQ(l.clientDir(), beside);
  EXPECT_TRUE(temClient(l.settings(), l.clientDir()));

  l.setup().paths.exeDir = empty;
  l.setClientDir(resolvedClient(l.settings(), l.paths().exeDir, l.dados()));
  EXPECT_EQ(l.clientDir(), saved);

  l.dados().setClientFolder(empty);
  l.setClientDir(resolvedClient(l.settings(), l.paths().exeDir, l.dados()));
  EXPECT_EQ(l.clientDir(), "");
  EXPECT_FALSE(temClient(l.settings(), l.clientDir()));
}

// A saved folder is suggested while it holds no client, even if it does not exist. Once it holds
// one, instalarEm comes next, then a folder worked out from the launcher's place.
TEST_F(ClientTest, PastaSugeridaPrefersAnUnfinishedSavedFolder) {
  platform.pathStyle = PathStyle::Windows;
  l.setup().paths.exeDir = "D:\\Jogos\\Launcher";
  l.setup().settings.instalarEm = "E:\\Do ini";
  l.dados().setClientFolder(box.path("interrompida"));
  EXPECT_EQ(pastaSugerida(l.settings(), l.platform(), l.paths().exeDir, l.dados()),
            box.path("interrompida"));

  l.dados().setClientFolder(client("terminada"));
  EXPECT_EQ(pastaSugerida(l.settings(), l.platform(), l.paths().exeDir, l.dados()), "E:\\Do ini");

  l.setup().settings.instalarEm.clear();
  EXPECT_EQ(pastaSugerida(l.settings(), l.platform(), l.paths().exeDir, l.dados()),
            "D:\\Q4 Vord Helm");
}

TEST_F(ClientTest, PastaSugeridaWindowsDriveRule) {
  platform.pathStyle = PathStyle::Windows;
  struct Case {
    const char* exeDir;
    std::optional<std::string> systemDrive;
    const char* want;
  };
  const Case cases[] = {
      {"D:\\Jogos\\Launcher", "C:", "D:\\Q4 Vord Helm"},
      {"e:\\", std::nullopt, "e:\\Q4 Vord Helm"},
      {"\\\\servidor\\jogos\\Q4", "F:", "F:\\Q4 Vord Helm"},
      {"//servidor/jogos/Q4", "F:", "F:\\Q4 Vord Helm"},
      {"\\\\servidor\\jogos\\Q4", std::nullopt, "C:\\Q4 Vord Helm"},
      {"\\\\servidor\\jogos\\Q4", "", "C:\\Q4 Vord Helm"},
      {"", "G:", "G:\\Q4 Vord Helm"},
      {"Jogos\\Launcher", std::nullopt, "C:\\Q4 Vord Helm"},
  };
  for (const auto& c : cases) {
    env.vars.clear();
    if (c.systemDrive) env.vars["SystemDrive"] = *c.systemDrive;
    l.setup().paths.exeDir = c.exeDir;
    EXPECT_EQ(pastaSugerida(l.settings(), l.platform(), l.paths().exeDir, l.dados()), c.want)
        << c.exeDir;
  }
}

TEST_F(ClientTest, PastaSugeridaHomeRule) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX paths";
#endif
  platform.pathStyle = PathStyle::Posix;
  l.setup().paths.exeDir = "/opt/q4/launcher";
  env.vars["HOME"] = "/home/jogador";
  EXPECT_EQ(pastaSugerida(l.settings(), l.platform(), l.paths().exeDir, l.dados()),
            "/home/jogador/Q4 Vord Helm");
  // An empty HOME is not used; the suggestion moves to the folder above exeDir, so
  // /opt/q4/launcher gives /opt/q4.
  env.vars["HOME"] = "";
  EXPECT_EQ(pastaSugerida(l.settings(), l.platform(), l.paths().exeDir, l.dados()),
            "/opt/q4/Q4 Vord Helm");
}

}  // namespace
}  // namespace vdh
