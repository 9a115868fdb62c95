/*
 * Drives the install task from the button click to its last event, against a local test server, a
 * sandbox of folders and an event log. The fixture packs a small client, publishes it with a
 * manifest holding its size and SHA-256, and clicks through install() or pauseAt(). The task runs
 * on its own thread, so tests wait for logged events or for files to appear before they judge the
 * result. The later tests forge packages, limit file sizes and trace system calls to check what is
 * left on disk when something goes wrong. A test that changes `zip` has to serve a new manifest
 * too, because the manifest describes the package as it was when it was built.
 */
#include "launcher/install/install_task.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <csignal>
#include <cstdlib>
#include <regex>
#include <thread>

#include "base/files.h"
#include "formats/launcher_data.h"
#include "launcher/client/client_folder.h"
#include "launcher/install/staged_entries.h"
#include "launcher/session/launcher.h"
#include "support/install_rig.h"
#include "support/posix_shell.h"

namespace vdh {
namespace {

using test::Reply;

// The pause tests compare the whole event text with this, so a change of wording in the launcher
// has to be made here as well.
const char* const kPausado =
    "Download pausado. O que já foi baixado fica guardado: clique em Instalar client para "
    "continuar de onde parou.";

// A client package as the server publishes it: wrapped in a folder of its own.
std::string makePackage(const test::Sandbox& box) {
  // The two large files make up the 290 KiB that the manifest gives as "unpacked"; the 6 bytes of
  // the ini are left out of that sum. Tests recompute the expected contents with packageBytes()
  // and the same sizes, so a size changed here must change there too.
  box.write("fonte/Cliente/system/q4.exe", test::packageBytes(200 * 1024));
  box.write("fonte/Cliente/system/vdh_client.ini", "[vdh]\n");
  box.write("fonte/Cliente/maps/Vordhelm.map", test::packageBytes(90 * 1024));
  // Zipping from inside "fonte" makes the entry names start with "Cliente/", the wrapper folder
  // that must not show up in the installed client.
  EXPECT_TRUE(test::sh("cd fonte && zip -qr ../pacote.zip Cliente", box.dir()));
  return box.read("pacote.zip");
}

class InstallFlow : public ::testing::Test {
 protected:
  // Lays out a launcher in "app" whose launcher.ini points at the test server, with a data folder,
  // a home and a desktop of its own. The client folder starts as the launcher's own folder, which
  // holds no client yet.
  InstallFlow() {
    auto& l = rig.l;
    auto& box = rig.box;
    l.setup().paths.exePath = box.write("app/Vordhelm-Launcher", "#!/bin/sh\n");
    l.setup().paths.exeDir = box.path("app");
    box.write("app/launcher.ini", "servidor=" + rig.server.origin() + "\n");
    l.setup().paths.dataDir = box.path("data");
    makeDirs(l.setup().paths.dataDir);
    l.setClientDir(l.setup().paths.exeDir);
    makeDirs(box.path("Desktop"));
    // The environment belongs to the whole process, so the destructor takes the variable out
    // again, including the value one test sets in its place.
    setenv("XDG_DESKTOP_DIR", box.path("Desktop").c_str(), 1);
    rig.env.vars["HOME"] = box.path("home");

    // The package has to exist before the manifest is built, since the manifest takes its size and
    // hash from `zip`.
    zip = makePackage(box);
    rig.server.serve("/download/cliente/pacote.zip", Reply::ok(zip));
    serveManifest(manifestWithClient());
    // Merely named here, not created: most tests leave that to the install. The spaces in the name
    // also exercise quoting and path handling.
    folder = box.path("jogos/Q4 Vord Helm");
  }
  // The install task runs detached and, after a success, goes on with an update
  // run: the launcher must outlive both.
  ~InstallFlow() override {
    // After a success the work is not over until the update run has sent onDone, so that event is
    // awaited before the working flag is looked at. The members, `rig` among them, are destroyed
    // after this body, so they are still alive during these waits.
    if (!rig.log.named("onInstalled").empty()) {
      test::waitFor([&] { return !rig.log.named("onDone").empty(); });
    }
    test::waitFor([&] { return !rig.l.work().isWorking(); });
    // A little time for the detached thread to return once the flag has dropped, before the
    // objects it used go away.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    unsetenv("XDG_DESKTOP_DIR");
  }

  // Describes whatever `zip` holds at the moment of the call. "files" lists q4.exe with the same
  // bytes the package carries, which is why the update run after an install finds nothing to
  // fetch.
  std::string manifestWithClient() const {
    Json m = {
        {"files", Json::array({{{"path", "system/q4.exe"},
                                {"size", 200 * 1024},
                                {"sha256", test::sha256Hex(test::packageBytes(200 * 1024))}}})},
        {"client",
         {{"path", "cliente/pacote.zip"},
          {"size", zip.size()},
          {"sha256", test::sha256Hex(zip)},
          {"unpacked", 290 * 1024}}}};
    return m.dump();
  }
  void serveManifest(const std::string& json) {
    rig.server.serve("/api/launcher", Reply::ok(json));
  }

  // Clicks the install button and waits for the install task's own ending.
  std::string install(const std::string& typed) {
    // Clearing first keeps the ending of an earlier install from being taken for this one's.
    rig.log.clear();
    // An empty answer from the button means the click was accepted; the outcome arrives later as
    // an event.
    EXPECT_EQ(instalarBotao(rig.install(), typed), "");
    EXPECT_TRUE(test::waitFor(
        [&] {
          return !rig.log.named("onInstalled").empty() || !rig.log.named("onInstallError").empty();
        },
        std::chrono::milliseconds(20000)));
    // Returns the error text, or "" after a success. A timeout also gives "", but the expectation
    // above has then already failed the test. The update run may still be going when this returns,
    // so a caller that deletes the folder or clicks again after a success must wait for it.
    auto err = rig.log.texts("onInstallError");
    return err.empty() ? "" : err[0];
  }

  // Clicks the install button, waits until the partial file holds `held`
  // bytes (where the server stalls) and pauses.
  void pauseAt(int64_t held) {
    rig.log.clear();
    // A failed ASSERT leaves this helper but not the test that called it, hence the
    // ASSERT_NO_FATAL_FAILURE around the calls.
    ASSERT_EQ(instalarBotao(rig.install(), folder), "");
    ASSERT_TRUE(test::waitFor([&] {
      // Compares the size on disk, so the pause comes once the held bytes are really in the file.
      // The size must match exactly, which works because the server stalls at that very offset.
      auto st = statFile(installed("pacote.zip.part"));
      return st.ok() && st.value.size == held;
    }));
    // Only asks for the pause. The caller waits for onInstallError to know that the task has
    // stopped.
    cancelarInstalacao(rig.l.work());
  }

  std::string installed(const std::string& rel) const { return joinPath(folder, rel); }

  test::InstallRig rig;
  std::string zip;
  std::string folder;
};

TEST_F(InstallFlow, InstallsTheClientCopiesTheLauncherAndMakesTheShortcut) {
  // The typed text has outer blanks, quotes and a trailing slash; the messages and the stored
  // folder below must show it without them.
  ASSERT_EQ(install("  \"" + folder + "/\"  "), "");
  auto done = rig.log.named("onInstalled");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].args[0], "Client instalado em " + folder +
                                 ". Criamos o atalho \"Q4 Vord Helm\" na Área de Trabalho.");
  EXPECT_TRUE(done[0].args[1].is_object());
  EXPECT_EQ(rig.log.texts("onStage").front(), "Consultando o client no servidor…");

  EXPECT_EQ(readWholeFile(installed("system/q4.exe")).value, test::packageBytes(200 * 1024));
  EXPECT_TRUE(exists(installed("maps/Vordhelm.map")));
  // The wrapper folder of the package is stripped: "Cliente/system/q4.exe" lands as
  // "system/q4.exe".
  EXPECT_FALSE(exists(installed("Cliente")));
  EXPECT_TRUE(exists(installed("Vordhelm-Launcher")));
  EXPECT_TRUE(exists(installed("launcher.ini")));
  // The package, its partial file and its resume record must all be gone, since a record left
  // behind marks the folder as unfinished.
  EXPECT_FALSE(exists(installed("pacote.zip")));
  EXPECT_FALSE(exists(installed("pacote.zip.part")));
  EXPECT_FALSE(exists(installed("pacote.zip.part.json")));
  EXPECT_TRUE(exists(rig.box.path("Desktop/Q4 Vord Helm.desktop")));
  EXPECT_EQ(rig.l.clientDir(), folder);
  EXPECT_EQ(rig.l.dados().get().PastaClient, folder);

  // The ordinary update run follows and finds the new client current.
  ASSERT_TRUE(test::waitFor([&] { return !rig.log.named("onDone").empty(); }));
  // The manifest's hash for q4.exe matches the file just installed, so the run ends without an
  // update.
  EXPECT_EQ(rig.log.named("onDone")[0].args[1], "Seu client está atualizado.");
  EXPECT_TRUE(test::waitFor([&] { return !rig.l.work().isWorking(); }));
}

TEST_F(InstallFlow, MentionsTheOldClientBesideTheLauncher) {
  // An executable beside the launcher is enough to count as the old client and to add the last
  // sentence to the message.
  rig.box.write("app/system/q4.exe", "velho");
  ASSERT_EQ(install(folder), "");
  EXPECT_EQ(rig.log.named("onInstalled")[0].args[0],
            "Client instalado em " + folder +
                ". Criamos o atalho \"Q4 Vord Helm\" na Área de Trabalho. O client antigo não é "
                "mais usado e pode ser apagado.");
}

TEST_F(InstallFlow, WithoutADesktopFolderTheMessageLeavesTheShortcutOut) {
  // A desktop folder that does not exist costs the shortcut and its sentence, not the install.
  setenv("XDG_DESKTOP_DIR", rig.box.path("nao-existe").c_str(), 1);
  ASSERT_EQ(install(folder), "");
  EXPECT_EQ(rig.log.named("onInstalled")[0].args[0], "Client instalado em " + folder + ".");
}

TEST_F(InstallFlow, TheButtonRefusesBadFoldersAndASecondJob) {
  // q4.exe without vdh_client.ini is what marks a folder as the old client; the ini added further
  // down turns the same folder into an acceptable one.
  rig.box.write("antigo/system/q4.exe", "velho");
  struct Case {
    std::string typed;
    std::string message;
  };
  const Case cases[] = {
      {"jogos/Q4",
       "Escolha uma pasta completa, por exemplo " + rig.box.path("home") + "/Q4 Vord Helm."},
      {"/", "Escolha uma pasta, não a raiz do disco (ex.: /Q4 Vord Helm)."},
      {rig.box.path("antigo"),
       "Essa é a pasta do client antigo. Escolha uma pasta separada para o client novo."},
  };
  // Refusals come back from the click itself. None of them may leave the launcher marked as busy,
  // or the next case would get the "Aguarde" answer instead of its own.
  for (const auto& c : cases)
    EXPECT_EQ(instalarBotao(rig.install(), c.typed), c.message) << c.typed;

  rig.box.write("antigo/system/vdh_client.ini", "");
  // The 300 ms delay keeps the first job running while the second click is made. The empty object
  // offers no client, so that job ends without a download.
  rig.server.serve("/api/launcher", Reply::ok("{}").delayHeaders(std::chrono::milliseconds(300)));
  EXPECT_EQ(instalarBotao(rig.install(), rig.box.path("antigo")), "")
      << "a complete client is fine";
  EXPECT_EQ(instalarBotao(rig.install(), folder), "Aguarde: o launcher já está trabalhando.");
  EXPECT_TRUE(test::waitFor([&] { return !rig.l.work().isWorking(); }));
  // One request shows that the refused second click started no task.
  EXPECT_EQ(rig.server.hits("/api/launcher"), 1);
}

TEST_F(InstallFlow, FailuresBeforeTheDownloadEndTheTaskWithTheirMessage) {
  // A regular file where a parent folder is needed makes creating "arquivo/Q4" fail whoever runs
  // the test, root included.
  rig.box.write("arquivo", "não é pasta");
  struct Case {
    const char* name;
    Reply manifest;
    std::string folder;
    std::string message;
  };
  // The package names with a drive, a stream or a device have a special meaning on Windows, yet
  // they are refused on this platform too. They share the "not available" message with a manifest
  // that offers no usable package.
  const Case cases[] = {
      {"server error", Reply::withStatus(500), folder,
       "Não foi possível falar com o servidor. Verifique sua internet e tente de novo."},
      {"not JSON", Reply::ok("<html>"), folder,
       "O download do client ainda não está disponível. Tente de novo mais tarde."},
      {"page only", Reply::ok(R"({"client":{"pagina":"https://q4.example/baixar"}})"), folder,
       "O download do client ainda não está disponível. Tente de novo mais tarde."},
      {"size zero", Reply::ok(R"({"client":{"path":"c/p.zip","size":0}})"), folder,
       "O download do client ainda não está disponível. Tente de novo mais tarde."},
      {"drive-relative package name", Reply::ok(R"({"client":{"path":"C:evil.zip","size":9}})"),
       folder, "O download do client ainda não está disponível. Tente de novo mais tarde."},
      {"package name with a stream", Reply::ok(R"({"client":{"path":"c/p.zip:s","size":9}})"),
       folder, "O download do client ainda não está disponível. Tente de novo mais tarde."},
      {"package name of a device", Reply::ok(R"({"client":{"path":"c/CON","size":9}})"), folder,
       "O download do client ainda não está disponível. Tente de novo mais tarde."},
      {"folder under a file", Reply::ok(manifestWithClient()), rig.box.path("arquivo/Q4"),
       "Não foi possível criar a pasta " + rig.box.path("arquivo/Q4") +
           ". Escolha outra pasta (ex.: " + rig.box.path("home") + "/Q4 Vord Helm)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rig.server.serve("/api/launcher", c.manifest);
    EXPECT_EQ(install(c.folder), c.message);
    // The next click would be refused while this task is still finishing.
    EXPECT_TRUE(test::waitFor([&] { return !rig.l.work().isWorking(); }));
  }
  // The count covers all the cases together: none of them got as far as asking for the package.
  EXPECT_EQ(rig.server.hits("/download/cliente/pacote.zip"), 0);
}

TEST_F(InstallFlow, AFolderWithoutWritePermissionIsRefusedByTheWriteTest) {
  // Permission bits do not stop root, so the folder below would be writable and the test would
  // prove nothing.
  if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  makeDirs(folder);
  // Mode 555 lets the folder be read and entered but not written. As the folder already exists,
  // creating it cannot be what fails; the attempt to write in it is.
  ASSERT_TRUE(test::sh("chmod 555 " + test::shq(folder)));
  EXPECT_EQ(install(folder), "Sem permissão para gravar em " + folder + ". Escolha outra pasta.");
}

TEST_F(InstallFlow, PausingKeepsTheBytesAndTheNextClickContinues) {
  // The replies are used in order: the first request stalls after 100000 bytes, the resumed one
  // gets a normal answer.
  rig.server.serve("/download/cliente/pacote.zip",
                   {Reply::ok(zip).stallAt(100000), Reply::ok(zip)});
  ASSERT_NO_FATAL_FAILURE(pauseAt(100000));
  cancelarInstalacao(rig.l.work());  // a second press changes nothing
  ASSERT_TRUE(test::waitFor([&] { return !rig.log.named("onInstallError").empty(); }));
  EXPECT_EQ(rig.log.texts("onInstallError"), std::vector<std::string>{kPausado});
  // Read without waiting: the work must already be free when the pause is reported, because the
  // page may offer the button again at once.
  EXPECT_FALSE(rig.l.work().isWorking());
  EXPECT_TRUE(exists(installed("pacote.zip.part.json")));
  // The folder is remembered before any download.
  EXPECT_NE(
      readWholeFile(joinPath(rig.l.paths().dataDir, "launcher.json")).value.find("Q4 Vord Helm"),
      std::string::npos);

  ASSERT_EQ(install(folder), "");
  auto reqs = rig.server.requests("/download/cliente/pacote.zip");
  ASSERT_EQ(reqs.size(), 2u);
  // The held bytes are 0 to 99999, so the first one missing is number 100000.
  EXPECT_EQ(reqs[1].range, "bytes=100000-");
  EXPECT_TRUE(exists(installed("system/q4.exe")));
}

TEST_F(InstallFlow, APackageAlreadyInTheFolderIsNotDownloadedAgain) {
  // The file carries the final name, not ".part", and matches the published hash, so the task can
  // go straight to unpacking it.
  rig.box.write("jogos/Q4 Vord Helm/pacote.zip", zip);
  ASSERT_EQ(install(folder), "");
  EXPECT_EQ(rig.server.hits("/download/cliente/pacote.zip"), 0);
  EXPECT_TRUE(exists(installed("system/q4.exe")));
  EXPECT_FALSE(exists(installed("pacote.zip")));
}

TEST_F(InstallFlow, AnInstallCutShortIsOfferedAgainAndFinishes) {
  // As a kill during the extraction leaves it: the package, its resume
  // record and the files that mark a client, but no launcher copy.
  rig.box.write("jogos/Q4 Vord Helm/pacote.zip", zip);
  rig.box.write("jogos/Q4 Vord Helm/pacote.zip.part.json",
                Json{{"size", zip.size()}, {"sha256", test::sha256Hex(zip)}}.dump());
  rig.box.write("jogos/Q4 Vord Helm/system/q4.exe", "metade");
  rig.box.write("jogos/Q4 Vord Helm/system/vdh_client.ini", "[vdh]\n");
  // Remembering the folder does not make it the client: resolving it gives an empty path while the
  // resume record is there, even though both files that mark a client exist.
  rig.l.dados().setClientFolder(folder);
  rig.l.setClientDir(resolvedClient(rig.l.settings(), rig.l.paths().exeDir, rig.l.dados()));
  EXPECT_FALSE(temClient(rig.l.settings(), folder))
      << "a folder with a resume record is unfinished";
  EXPECT_EQ(rig.l.clientDir(), "");
  EXPECT_EQ(pastaSugerida(rig.l.settings(), rig.l.platform(), rig.l.paths().exeDir, rig.l.dados()),
            folder)
      << "the offer comes back with the same folder";

  ASSERT_EQ(install(folder), "");
  EXPECT_EQ(rig.server.hits("/download/cliente/pacote.zip"), 0);
  // The half-written executable has been replaced by the whole one from the package.
  EXPECT_EQ(readWholeFile(installed("system/q4.exe")).value, test::packageBytes(200 * 1024));
  EXPECT_TRUE(exists(installed("Vordhelm-Launcher")));
  EXPECT_FALSE(exists(installed("pacote.zip")));
  EXPECT_FALSE(exists(installed("pacote.zip.part.json")));
  EXPECT_TRUE(temClient(rig.l.settings(), folder));
  EXPECT_EQ(rig.l.clientDir(), folder);
}

TEST_F(InstallFlow, CancellingWhileTheManifestIsFetchedPausesAtTheDownload) {
  rig.server.serve("/api/launcher",
                   Reply::ok(manifestWithClient()).delayHeaders(std::chrono::milliseconds(300)));
  rig.log.clear();
  ASSERT_EQ(instalarBotao(rig.install(), folder), "");
  // Pressed while the manifest's headers are still held back. The task must end with the pause
  // message, not with the one for an unreachable server, and must not ask for the package.
  cancelarInstalacao(rig.l.work());
  ASSERT_TRUE(test::waitFor([&] { return !rig.log.named("onInstallError").empty(); }));
  EXPECT_EQ(rig.log.texts("onInstallError"), std::vector<std::string>{kPausado});
  EXPECT_EQ(rig.server.hits("/download/cliente/pacote.zip"), 0);
}

const char* const kCorrompido =
    "O client baixado chegou corrompido e foi descartado. Clique em Instalar client para baixar "
    "de novo.";

// Regular files in a folder, by name.
std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code overloads turn a missing folder into an empty list instead of an exception.
  // Callers poll this before the staging folder exists.
  for (fs::directory_iterator it(toPath(dir), ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file()) names.push_back(fromPath(it->path().filename()));
  }
  return names;
}

TEST_F(InstallFlow, UnpacksWhileThePackageArrivesAndPlacesItOnlyOnceVerified) {
  // The server holds back the central directory: every entry before it has arrived.
  const size_t directory = zip.find(std::string("PK\x01\x02", 4));
  // The signature opens the first central directory header, which follows the data of the last
  // entry. The length 4 is given explicitly to copy exactly those bytes.
  ASSERT_NE(directory, std::string::npos);
  // The 1.5 s stall is the time the checks below have to see the staged files while the package is
  // still incomplete.
  rig.server.serve("/download/cliente/pacote.zip",
                   Reply::ok(zip).stallAt(directory, std::chrono::milliseconds(1500)));
  rig.log.clear();
  ASSERT_EQ(instalarBotao(rig.install(), folder), "");
  const std::string staging = stagingFolderOf(folder);
  EXPECT_TRUE(test::waitFor([&] { return filesIn(staging).size() == 3; }))
      << "q4.exe, vdh_client.ini and Vordhelm.map are unpacked before the package is whole";
  EXPECT_FALSE(exists(installed("system/q4.exe"))) << "nothing becomes the client unverified";

  ASSERT_TRUE(test::waitFor([&] { return !rig.log.named("onInstalled").empty(); },
                            std::chrono::milliseconds(20000)));
  EXPECT_EQ(readWholeFile(installed("system/q4.exe")).value, test::packageBytes(200 * 1024));
  EXPECT_EQ(readWholeFile(installed("maps/Vordhelm.map")).value, test::packageBytes(90 * 1024));
  EXPECT_TRUE(exists(installed("system/vdh_client.ini")));
  EXPECT_FALSE(exists(staging));
  // A single request: the stall ended by itself and the same answer carried the rest.
  EXPECT_EQ(rig.server.hits("/download/cliente/pacote.zip"), 1);
}

TEST_F(InstallFlow, AnEntryInTheStagingFolderCannotReplaceWhatWasStaged) {
  // Staged files are named by the offset of their local header: the client's
  // executable, first in this package, is staged as ".instalando/0".
  rig.box.write("fonte2/system/q4.exe", test::packageBytes(200 * 1024));
  // The third file of this package, written next, has the path of the staged executable. It is
  // packed last, so it would come after the executable if entries were placed in archive order.
  rig.box.write("fonte2/system/vdh_client.ini", "[vdh]\n");
  rig.box.write("fonte2/.instalando/0", "substituto");
  ASSERT_TRUE(test::sh(
      "cd fonte2 && zip -q ../intruso.zip system/q4.exe system/vdh_client.ini .instalando/0",
      rig.box.dir()));
  zip = rig.box.read("intruso.zip");
  // Confirms that the first local header is at offset 0, on which the staged name "0" depends.
  ASSERT_EQ(zip.rfind("PK\x03\x04", 0), 0u);
  serveManifest(manifestWithClient());
  rig.server.serve("/download/cliente/pacote.zip", Reply::ok(zip));
  ASSERT_EQ(install(folder), "");
  EXPECT_EQ(readWholeFile(installed("system/q4.exe")).value, test::packageBytes(200 * 1024));
  EXPECT_FALSE(exists(stagingFolderOf(folder)));
}

TEST_F(InstallFlow, APackageThatFailsItsHashLeavesNothingUnpacked) {
  Json m = Json::parse(manifestWithClient());
  // The size stays right, so the download runs to its end and the final hash check is what rejects
  // the package.
  m["client"]["sha256"] = test::sha256Hex("outro pacote");
  serveManifest(m.dump());
  EXPECT_EQ(install(folder), kCorrompido);
  EXPECT_FALSE(exists(stagingFolderOf(folder)));
  EXPECT_FALSE(exists(installed("system/q4.exe")));
  // Without the partial file the next click starts from nothing instead of resuming bytes that can
  // never match.
  EXPECT_FALSE(exists(installed("pacote.zip.part")));
}

TEST_F(InstallFlow, AfterAKillTheNextInstallClearsTheStagingAndResumes) {
  // A kill leaves the held bytes, their record and whatever was being staged.
  rig.box.write("jogos/Q4 Vord Helm/pacote.zip.part", zip.substr(0, 100000));
  rig.box.write("jogos/Q4 Vord Helm/pacote.zip.part.json",
                Json{{"size", zip.size()}, {"sha256", test::sha256Hex(zip)}}.dump());
  // The name "0" is the one the package's first entry would be staged under, so a leftover taken
  // at its word would end up in the client.
  rig.box.write("jogos/Q4 Vord Helm/.instalando/0", "meio arquivo");
  rig.box.write("jogos/Q4 Vord Helm/.instalando/9999", "outro");
  ASSERT_EQ(install(folder), "");
  auto reqs = rig.server.requests("/download/cliente/pacote.zip");
  ASSERT_EQ(reqs.size(), 1u);
  // The server sends only what follows the held bytes, so entries that begin before offset 100000
  // have to be unpacked again from the partial file.
  EXPECT_EQ(reqs[0].range, "bytes=100000-");
  EXPECT_EQ(readWholeFile(installed("system/q4.exe")).value, test::packageBytes(200 * 1024));
  EXPECT_EQ(readWholeFile(installed("maps/Vordhelm.map")).value, test::packageBytes(90 * 1024));
  EXPECT_FALSE(exists(stagingFolderOf(folder)));
}

TEST_F(InstallFlow, ResumesWhateverTheServerOrThePackagesToolDoes) {
  // bsdtar writes sizes after the data, so nothing is unpacked ahead; a
  // server that ignores the range sends the package again from its start.
  ASSERT_TRUE(test::sh("cd fonte && bsdtar --format zip -cf ../bsdtar.zip Cliente", rig.box.dir()));
  const std::string bsdtarZip = rig.box.read("bsdtar.zip");
  struct Case {
    const char* name;
    // A reference, so in the first case it is the fixture's `zip` itself and follows it when the
    // second case assigns a new package. The first case therefore has to stay first: later, its
    // package would no longer match its prepared reply.
    const std::string& package;
    Reply resumed;
  };
  const Case cases[] = {
      {"range ignored", zip, Reply::ok(zip).ignoreRange()},
      {"data descriptors", bsdtarZip, Reply::ok(bsdtarZip)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    zip = c.package;
    serveManifest(manifestWithClient());
    rig.server.serve("/download/cliente/pacote.zip",
                     {Reply::ok(c.package).stallAt(100000), c.resumed});
    ASSERT_NO_FATAL_FAILURE(pauseAt(100000));
    ASSERT_TRUE(test::waitFor([&] { return !rig.log.named("onInstallError").empty(); }));
    EXPECT_FALSE(exists(stagingFolderOf(folder))) << "a pause leaves no staging behind";
    ASSERT_EQ(install(folder), "");
    EXPECT_EQ(readWholeFile(installed("system/q4.exe")).value, test::packageBytes(200 * 1024));
    EXPECT_EQ(readWholeFile(installed("maps/Vordhelm.map")).value, test::packageBytes(90 * 1024));
    EXPECT_FALSE(exists(stagingFolderOf(folder)));
    // The update run that follows a success may still be using the folder about to be removed.
    test::waitFor([&] { return !rig.l.work().isWorking(); });
    // The next case must start without a client, a package or a partial file, or nothing would be
    // left to pause and resume.
    removeTree(folder);
  }
}

// A file's SHA-256, which a failed comparison prints instead of its bytes.
std::string hashOf(const std::string& path) {
  return test::sha256Hex(readWholeFile(path).value);
}

// CRC-32 vouches for nothing against a forger: four bytes chosen after the
// forger's own settle it, since each of their 32 bits flips a fixed pattern of
// the CRC's bits. Returns bytes of the same length and CRC-32 as `data` that
// start otherwise.
std::string sameCrc32(std::string data) {
  // For inputs of equal length, the XOR of two CRC-32 values depends only on which bits differ.
  // Flipping a given bit therefore changes the CRC by the same pattern whatever the other bytes
  // are, and the patterns of several flips combine by XOR.
  auto crcOf = [](const std::string& s) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
  };
  // Bits count from the lowest of each byte: bit 10 is mask 4 in the byte after `at`.
  auto flipBit = [&data](size_t at, int bit) {
    data[at + static_cast<size_t>(bit / 8)] ^= static_cast<char>(1 << (bit % 8));
  };
  const uint32_t wanted = crcOf(data);
  // These 8 bytes replace the start and the 4 after them are the adjustable ones, so `data` must
  // have at least 12 bytes.
  const std::string own = "forjado!";
  data.replace(0, own.size(), own);
  const uint32_t now = crcOf(data);
  // A basis of the patterns by their highest bit, with the free bits behind each.
  uint32_t pattern[32] = {}, bits[32] = {};
  // Flips each of the 32 free bits alone, notes how the CRC changes and flips it back. `m`
  // remembers which free bits the reduced pattern `v` stands for.
  for (int i = 0; i < 32; ++i) {
    flipBit(own.size(), i);
    uint32_t v = crcOf(data) ^ now, m = 1u << i;
    flipBit(own.size(), i);
    // Gaussian elimination over single bits. With 101 already stored under bit 2, a new pattern
    // 110 becomes 011 and is stored under bit 1, and its mask becomes the XOR of both masks. A
    // pattern reduced to zero would add nothing and is dropped.
    for (int b = 31; b >= 0 && v != 0; --b) {
      if (!(v >> b & 1)) continue;
      if (pattern[b] == 0) {
        pattern[b] = v;
        bits[b] = m;
        break;
      }
      v ^= pattern[b];
      m ^= bits[b];
    }
  }
  uint32_t missing = now ^ wanted, flips = 0;
  // Going down from the highest bit is essential: pattern[b] has no bit above b, so clearing bit b
  // leaves those already settled alone. Once all 32 slots are filled, `missing` reaches zero and
  // `flips` names the free bits to change.
  for (int b = 31; b >= 0; --b) {
    if (missing >> b & 1) {
      missing ^= pattern[b];
      flips ^= bits[b];
    }
  }
  for (int i = 0; i < 32; ++i) {
    if (flips >> i & 1) flipBit(own.size(), i);
  }
  // Guards the arithmetic above: a wrong CRC would make the forgery detectable by it, and the
  // tests would no longer show that the SHA-256 matters.
  EXPECT_EQ(crcOf(data), wanted);
  return data;
}

uint32_t readLe(const std::string& s, size_t at, int bytes) {
  uint32_t v = 0;
  // Starts at the last byte, the most significant one: 50 4b 03 04 gives 0x04034b50. The cast
  // keeps a byte of 0x80 or more from being sign-extended where char is signed. Up to 4 bytes fit,
  // and the caller keeps the range inside the string.
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
  return v;
}

// `zip` with the stored data of the entry `name` forged: every size and CRC-32
// in the archive stays as published, only the SHA-256 of the whole can tell.
std::string withForgedEntry(std::string zip, const std::string& name) {
  // Walks the local headers from the start of the archive. Each has 30 fixed bytes, then the name,
  // the extra field and the data; the walk ends at the first other signature, normally the central
  // directory.
  for (size_t at = 0; at + 30 <= zip.size() && readLe(zip, at, 4) == 0x04034b50;) {
    const size_t nameLength = readLe(zip, at + 26, 2);
    const size_t data = at + 30 + nameLength + readLe(zip, at + 28, 2);
    // The compressed size from the local header. The walk relies on it being filled in, which an
    // archive with sizes written after the data would not offer.
    const size_t size = readLe(zip, at + 18, 4);
    if (zip.compare(at + 30, nameLength, name) == 0) {
      // Method 0 means stored. The bytes of a compressed entry could not be swapped this way,
      // since its CRC is that of the unpacked data.
      EXPECT_EQ(readLe(zip, at + 8, 2), 0u) << name << " is not stored";
      // The replacement has the same length, so no offset in the archive moves.
      zip.replace(data, size, sameCrc32(zip.substr(data, size)));
      return zip;
    }
    at = data + size;
  }
  ADD_FAILURE() << name << " is not in the package";
  return zip;
}

// The fixture's client packed without compression, `files` in that order.
std::string storedPackage(const test::Sandbox& box, const std::string& files) {
  // "-0" stores the data as it is, which withForgedEntry() needs. `files` goes to the shell
  // unquoted, so blanks separate several names.
  EXPECT_TRUE(test::sh("cd fonte && zip -q0r ../guardado.zip " + files, box.dir()));
  return box.read("guardado.zip");
}

TEST_F(InstallFlow, WhatWasUnpackedBeforeTheServerStartedOverIsDropped) {
  // The executable first, so that it is staged once the entries after it are.
  zip = storedPackage(rig.box,
                      "Cliente/system/q4.exe Cliente/maps/Vordhelm.map "
                      "Cliente/system/vdh_client.ini");
  serveManifest(manifestWithClient());
  // The first answer carries a forged executable and breaks off before the
  // central directory; the resumed request is answered with the genuine
  // package from its start.
  const size_t directory = zip.find(std::string("PK\x01\x02", 4));
  ASSERT_NE(directory, std::string::npos);
  // The connection breaks one byte into the central directory, so all three entries are complete
  // and can be staged, while the package is not and has to be resumed.
  rig.server.serve("/download/cliente/pacote.zip",
                   {Reply::ok(withForgedEntry(zip, "Cliente/system/q4.exe"))
                        .stallAt(directory)
                        .cutAfter(directory + 1),
                    Reply::ok(zip).ignoreRange()});
  rig.l.setup().timings.packageStall = std::chrono::milliseconds(60000);  // the test ends the stall
  rig.log.clear();
  ASSERT_EQ(instalarBotao(rig.install(), folder), "");
  ASSERT_TRUE(test::waitFor([&] { return filesIn(stagingFolderOf(folder)).size() == 3; }))
      << "the forged executable was staged";
  // Ends the stall now that the forged file is known to be staged; the server then sends the one
  // remaining byte and cuts the connection.
  rig.server.release();
  ASSERT_TRUE(test::waitFor(
      [&] {
        return !rig.log.named("onInstalled").empty() || !rig.log.named("onInstallError").empty();
      },
      std::chrono::milliseconds(20000)));
  // The task asks again by itself after the break, without a second click.
  EXPECT_EQ(rig.log.texts("onInstallError"), std::vector<std::string>{});
  // The whole package ends up genuine and passes its hash, and the forged entry has the right size
  // and CRC-32. Had the staged copy been kept, none of those checks would have noticed it.
  EXPECT_EQ(hashOf(installed("system/q4.exe")), test::sha256Hex(test::packageBytes(200 * 1024)));
  auto reqs = rig.server.requests("/download/cliente/pacote.zip");
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].range, "bytes=" + std::to_string(directory + 1) + "-");
}

TEST_F(InstallFlow, APackageFoundInTheFolderIsCheckedAgainstItsHashFirst) {
  zip = storedPackage(rig.box, "Cliente");
  serveManifest(manifestWithClient());
  rig.server.serve("/download/cliente/pacote.zip", Reply::ok(zip));
  // Same length and same CRC-32 values as the published package, so unpacking alone would report
  // no error.
  rig.box.write("jogos/Q4 Vord Helm/pacote.zip", withForgedEntry(zip, "Cliente/system/q4.exe"));
  EXPECT_EQ(install(folder), kCorrompido);
  EXPECT_FALSE(exists(installed("system/q4.exe")));
  EXPECT_FALSE(exists(installed("pacote.zip")));
  EXPECT_FALSE(exists(installed("pacote.zip.part")));
  EXPECT_FALSE(exists(stagingFolderOf(folder)));
  // The click that discards the package does not fetch another; the next one does.
  EXPECT_EQ(rig.server.hits("/download/cliente/pacote.zip"), 0);

  ASSERT_EQ(install(folder), "");
  EXPECT_EQ(hashOf(installed("system/q4.exe")), test::sha256Hex(test::packageBytes(200 * 1024)));
  EXPECT_EQ(rig.server.hits("/download/cliente/pacote.zip"), 1);
}

// While it lives, this process cannot write a file past `bytes`: the system
// refuses such a write as a full disk refuses one.
class FileSizeLimit {
 public:
  // The limit holds for the whole process, the test server's thread included, so it should live no
  // longer than the install it is meant for.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &before_);
    signalBefore_ = std::signal(SIGXFSZ, SIG_IGN);  // the refusal, not the signal that ends
    rlimit limit = before_;
    // Lowering just the soft limit leaves the hard one in place, so the destructor can raise it
    // again without privileges.
    limit.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  ~FileSizeLimit() {
    // The limit goes back before the signal handler, so there is no moment when a large write
    // could end the process.
    setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, signalBefore_);
  }
  // A copy would restore the limit a second time, perhaps while another one still relies on it.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit before_{};
  void (*signalBefore_)(int) = nullptr;
};

TEST_F(InstallFlow, ALauncherCopyTheDiskRefusesLeavesAnInstallTheNextClickFinishes) {
  const std::string server = "servidor=" + rig.server.origin() + "\n";
  struct Case {
    const char* name;
    std::string exe;
    std::string ini;
  };
  // Each larger than the limit below, which every client file fits.
  const Case cases[] = {
      {"the executable", test::packageBytes(2 << 20), server},
      {"launcher.ini", "#!/bin/sh\n", server + "# " + std::string(2 << 20, 'x') + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rig.box.write("app/Vordhelm-Launcher", c.exe);
    rig.box.write("app/launcher.ini", c.ini);
    // An earlier launcher.ini must survive the failed copy untouched, which requires the new one
    // to be written under another name and renamed when complete.
    rig.box.write("jogos/Q4 Vord Helm/launcher.ini", "servidor = anterior\n");
    {
      // 1 MiB against the 2 MiB of the oversized file. The block ends the limit before the second
      // click, which has to succeed.
      FileSizeLimit disk(1 << 20);
      EXPECT_EQ(install(folder), "Não foi possível copiar o launcher para " + folder +
                                     ". Verifique o espaço livre e clique em Instalar client "
                                     "para concluir a instalação.");
    }
    EXPECT_TRUE(rig.log.named("onInstalled").empty());
    // The record is what makes temClient() refuse the folder, although the client's own files are
    // already in place.
    EXPECT_TRUE(exists(installed("pacote.zip.part.json"))) << "the install stays unfinished";
    EXPECT_FALSE(temClient(rig.l.settings(), folder));
    EXPECT_TRUE(exists(installed("pacote.zip")));
    EXPECT_FALSE(exists(installed("Vordhelm-Launcher.tmp")));
    EXPECT_FALSE(exists(installed("launcher.ini.tmp")));
    EXPECT_EQ(readWholeFile(installed("launcher.ini")).value, "servidor = anterior\n");
    EXPECT_FALSE(exists(rig.box.path("Desktop/Q4 Vord Helm.desktop")));

    // The server counts over both cases, so the second click is compared with the count just
    // before it, not with zero.
    const int downloads = rig.server.hits("/download/cliente/pacote.zip");
    ASSERT_EQ(install(folder), "");
    EXPECT_EQ(rig.server.hits("/download/cliente/pacote.zip"), downloads)
        << "installed from the package left in the folder";
    EXPECT_EQ(hashOf(installed("Vordhelm-Launcher")), test::sha256Hex(c.exe));
    // The installed file ends its first line with CR LF where the source has LF, so it is not a
    // byte copy and cannot be compared by hash like the executable.
    EXPECT_TRUE(readWholeFile(installed("launcher.ini"))
                    .value.starts_with("servidor=" + rig.server.origin() + "\r\n"));
    EXPECT_FALSE(exists(installed("pacote.zip")));
    EXPECT_TRUE(temClient(rig.l.settings(), folder));
    ASSERT_TRUE(test::waitFor([&] { return !rig.log.named("onDone").empty(); }));
    // The update run must be over before the folder is deleted under it.
    ASSERT_TRUE(test::waitFor([&] { return !rig.l.work().isWorking(); }));
    removeTree(folder);
    // A shortcut left from this case would fail the next one's check that a failed install makes
    // none.
    removeFile(rig.box.path("Desktop/Q4 Vord Helm.desktop"));
  }
}

// Runs only inside the traced child started below.
TEST_F(InstallFlow, TracedInstall) {
  // The parent test sets the variable for its child, so in an ordinary run this test is skipped.
  // It checks just that the install succeeds; the parent judges the trace.
  if (!std::getenv("VDH_TRACED_INSTALL")) GTEST_SKIP() << "run by WhatTheInstallPlacedIs...";
  ASSERT_EQ(install(folder), "");
}

// No test can cut the power: strace shows instead which files and folders
// were flushed before the resume record went, and that the package went last.
TEST_F(InstallFlow, WhatTheInstallPlacedIsOnTheDiskBeforeItsRecordGoes) {
  if (!test::haveProgram("strace")) GTEST_SKIP() << "strace is not installed";
  // The child is this same test binary, found through /proc by the parent's process number. strace
  // needs "-f" because the install runs on another thread, and "-y" to print the path behind each
  // descriptor, without which an fsync could not be tied to a file.
  const std::string log = rig.box.path("strace.log");
  // LeakSanitizer stops the process with ptrace at its end, which a traced
  // process cannot do: the traced child of a sanitizer build skips that check.
  ASSERT_TRUE(
      test::sh("ASAN_OPTIONS=detect_leaks=0 VDH_TRACED_INSTALL=1 strace -f -y -e "
               "trace=fsync,fdatasync,unlink,unlinkat -o " +
               test::shq(log) + " /proc/" + std::to_string(getpid()) +
               "/exe --gtest_filter=InstallFlow.TracedInstall >/dev/null 2>&1"));
  // The steps on the install folder's files, named from that folder, in order.
  const std::string trace = rig.box.read("strace.log");
  // Captures the path from a line such as fsync(12</tmp/a/system/q4.exe>). A call that strace
  // splits because another thread cut in matches at its first half only, so it counts once, where
  // it began.
  const std::regex sync(R"re(f(?:data)?sync\(\d+<([^>]*)>)re");
  // Accepts both unlink("path") and unlinkat(AT_FDCWD, "path", 0).
  const std::regex unlink(R"re(unlink(?:at)?\((?:AT_FDCWD, )?"([^"]*)")re");
  // The child builds a sandbox of its own, so its full paths are unknown here and just the tail
  // they share is looked for.
  const std::string root = "/jogos/Q4 Vord Helm";
  std::vector<std::string> steps;
  std::smatch m;
  for (size_t start = 0, end; start < trace.size(); start = end + 1) {
    end = trace.find('\n', start);
    if (end == std::string::npos) end = trace.size();
    const std::string line = trace.substr(start, end - start);
    const char* step = std::regex_search(line, m, sync)     ? "flush "
                       : std::regex_search(line, m, unlink) ? "remove "
                                                            : nullptr;
    if (!step) continue;
    const std::string path = m[1];
    const size_t at = path.find(root);
    if (at == std::string::npos) continue;
    // A flush of the install folder itself leaves nothing after the root and is recorded as ".";
    // "/system/q4.exe" becomes "system/q4.exe".
    std::string rel = path.substr(at + root.size());
    steps.push_back(step + (rel.empty() ? std::string(".") : rel.substr(1)));
  }
  // A step that never happened gives steps.size(), which is past each real position, so the "less
  // than" checks below fail for it.
  auto first = [&steps](const std::string& step) {
    return std::find(steps.begin(), steps.end(), step) - steps.begin();
  };
  // The position of the last match, or -1 when there is none, which fails the "greater than" check
  // below.
  auto last = [&steps](const std::string& step) {
    return steps.rend() - std::find(steps.rbegin(), steps.rend(), step) - 1;
  };
  const auto recordGone = first("remove pacote.zip.part.json");
  ASSERT_LT(recordGone, std::ssize(steps)) << trace;
  for (const char* placed : {"system/q4.exe", "system/vdh_client.ini", "maps/Vordhelm.map",
                             "Vordhelm-Launcher.tmp", "launcher.ini.tmp", ".", "system", "maps"}) {
    // The launcher's two files are flushed under their temporary names, before the rename. The
    // folders count as well: flushing a file does not by itself put its name in the folder on the
    // disk.
    EXPECT_LT(first(std::string("flush ") + placed), recordGone) << placed << "\n" << trace;
  }
  // The download also removes the package's name before renaming the partial file to it.
  EXPECT_GT(last("remove pacote.zip"), recordGone) << trace;
}

}  // namespace
}  // namespace vdh
