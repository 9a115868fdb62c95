#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <map>
#include <nlohmann/json.hpp>

#include "base/files.h"
#include "formats/manifest.h"
#include "formats/release_signature.h"
#include "formats/release_stamp.h"
#include "launcher/update/signature_check.h"
#include "ports/platform.h"
#include "support/posix_shell.h"
#include "support/sandbox.h"

namespace vdh {
namespace {

using test::sh;
using test::shOut;
using test::shq;

std::string publisher() {
  return fromPath(fs::read_symlink("/proc/self/exe").parent_path() / "vordhelm-publish");
}

struct Outcome {
  int status = 0;
  std::string output;  // stdout and stderr together
};

struct FileId {
  ino_t inode;
  int64_t mtimeNs;
  bool operator==(const FileId&) const = default;
};

class PublishTest : public test::SandboxTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(publisher())) << "build the vordhelm-publish target";
    box.write("client/system/q4.exe", "#!/bin/sh\necho jogo\n");
    box.write("client/system/vdh_client.ini", "[cliente]\n");
    box.write("client/system/vdh_idioma/pt/Core.int", "Sim");
    box.write("client/Maps/Vordhelm.map", std::string(300000, 'm'));
    box.write("client/Sons/música.uax", "♪");
    box.write("launcher-build/Vordhelm-Launcher.exe", "MZ launcher 1");
    box.write("news.json", R"([{"date":"15/12","title":"Novidade","text":"Olá"}])");
  }

  Outcome publish(const std::string& extra = "", const std::string& out = "tree") {
    std::string cmd = shq(publisher()) + " --client " + shq(box.path("client")) + " --out " +
                      shq(box.path(out)) + " --launcher " +
                      shq(box.path("launcher-build/Vordhelm-Launcher.exe")) + " --news " +
                      shq(box.path("news.json")) + " --discord https://discord.gg/vdh " + extra;
    Outcome o;
    o.output = shOut(cmd + " 2>&1; echo \"<$?>\"");
    auto at = o.output.rfind('<');
    o.status = std::stoi(o.output.substr(at + 1));
    o.output.erase(at);
    return o;
  }

  // Inode and time of every file in the tree: a rewrite changes at least one.
  std::map<std::string, FileId> snapshot(const std::string& dir = "tree") {
    std::map<std::string, FileId> out;
    for (auto& e : fs::recursive_directory_iterator(toPath(box.path(dir)))) {
      struct stat st {};
      ::stat(e.path().c_str(), &st);
      out[fromPath(e.path())] = {st.st_ino, statFile(fromPath(e.path())).value.mtimeNs};
    }
    return out;
  }

  std::string sha256Of(const std::string& rel) {
    return shOut("sha256sum " + shq(box.path(rel)) + " | cut -c1-64");
  }
};

TEST_F(PublishTest, WritesATreeTheLauncherUnderstands) {
  auto o = publish("--server-name Vordhelm --package-name Cliente");
  ASSERT_EQ(o.status, 0) << o.output;

  auto m = decodeManifest(box.read("tree/api/launcher"));
  ASSERT_TRUE(m.ok()) << m.error.text;
  std::map<std::string, std::string> files;  // manifest path -> client file
  const std::map<std::string, std::string> expected = {
      {"Maps\\Vordhelm.map", "client/Maps/Vordhelm.map"},
      {"Sons\\música.uax", "client/Sons/música.uax"},
      {"system\\q4.exe", "client/system/q4.exe"},
      {"system\\vdh_client.ini", "client/system/vdh_client.ini"},
      {"system\\vdh_idioma\\pt\\Core.int", "client/system/vdh_idioma/pt/Core.int"},
  };
  ASSERT_EQ(m.value.Files.size(), expected.size());
  int64_t unpacked = 0;
  for (const auto& f : m.value.Files) {
    ASSERT_TRUE(expected.count(f.Path)) << f.Path;
    const auto& source = expected.at(f.Path);
    EXPECT_EQ(f.SHA256, sha256Of(source)) << f.Path;
    EXPECT_EQ(f.Size, static_cast<int64_t>(box.read(source).size())) << f.Path;
    std::string served = "tree/atualizacoes/" + source.substr(std::string("client/").size());
    EXPECT_EQ(box.read(served), box.read(source)) << f.Path;
    unpacked += f.Size;
  }
  ASSERT_TRUE(m.value.Launcher.has_value());
  EXPECT_EQ(m.value.Launcher->Path, "Vordhelm-Launcher.exe");
  EXPECT_EQ(m.value.Launcher->SHA256, sha256Of("launcher-build/Vordhelm-Launcher.exe"));
  EXPECT_EQ(box.read("tree/launcher/Vordhelm-Launcher.exe"), "MZ launcher 1");
  ASSERT_EQ(m.value.News.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(m.value.News[0])["title"], "Novidade");

  ASSERT_TRUE(m.value.Client.has_value());
  const auto& pkg = *m.value.Client;
  EXPECT_EQ(pkg.Path, "Cliente.zip");
  EXPECT_EQ(pkg.SHA256, sha256Of("tree/download/Cliente.zip"));
  EXPECT_EQ(pkg.Size, statFile(box.path("tree/download/Cliente.zip")).value.size);
  EXPECT_EQ(pkg.Unpacked, unpacked);
  EXPECT_TRUE(pkg.URL.empty() && pkg.Pagina.empty());
  // Info-ZIP's own test of the package, then its contents against the client.
  ASSERT_TRUE(sh("unzip -tq download/Cliente.zip >/dev/null", box.path("tree")));
  ASSERT_TRUE(
      sh("unzip -q tree/download/Cliente.zip -d unpacked && diff -r client unpacked", box.dir()));

  EXPECT_EQ(m.value.Discord, "https://discord.gg/vdh");
  auto config = nlohmann::json::parse(box.read("tree/api/config"));
  EXPECT_EQ(config["discord"], "https://discord.gg/vdh");
  auto status = nlohmann::json::parse(box.read("tree/api/status"));
  EXPECT_EQ(status["login"], true);
  EXPECT_EQ(status["game"], true);
  EXPECT_EQ(status["online"], 0);
  // The hash cache lives beside the tree, where the web server does not serve it.
  EXPECT_TRUE(box.exists("tree.publish-cache.json"));
}

TEST_F(PublishTest, RepublishingWithoutChangesTouchesNothing) {
  ASSERT_EQ(publish().status, 0);
  auto before = snapshot();
  std::string package = box.read("tree/download/Q4Vordhelm.zip");

  auto o = publish();
  ASSERT_EQ(o.status, 0) << o.output;
  EXPECT_NE(o.output.find("0 com hash calculado, 0 gravados, 0 removidos."), std::string::npos)
      << o.output;
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(box.read("tree/download/Q4Vordhelm.zip") == package);

  // Same input, fresh tree and no cache: the package comes out byte for byte the same.
  ASSERT_EQ(publish("", "other").status, 0);
  EXPECT_TRUE(box.read("other/download/Q4Vordhelm.zip") == package);
}

TEST_F(PublishTest, RepublishingAfterChangesWritesOnlyThem) {
  ASSERT_EQ(publish().status, 0);
  auto before = snapshot();
  std::string oldManifest = box.read("tree/api/launcher");
  box.write("client/Maps/Vordhelm.map", std::string(300001, 'n'));
  box.write("client/Maps/Nova.map", "nova");
  fs::remove(toPath(box.path("client/Sons/música.uax")));

  auto o = publish();
  ASSERT_EQ(o.status, 0) << o.output;
  // Two files hashed; written: the two files, the package and the manifest.
  EXPECT_NE(o.output.find("2 com hash calculado, 4 gravados, 1 removidos, pacote novo."),
            std::string::npos)
      << o.output;
  auto after = snapshot();
  EXPECT_EQ(after[box.path("tree/atualizacoes/system/q4.exe")],
            before[box.path("tree/atualizacoes/system/q4.exe")]);
  EXPECT_EQ(after[box.path("tree/api/status")], before[box.path("tree/api/status")]);
  EXPECT_FALSE(box.exists("tree/atualizacoes/Sons/música.uax"));
  EXPECT_EQ(box.read("tree/atualizacoes/Maps/Nova.map"), "nova");
  auto m = decodeManifest(box.read("tree/api/launcher")).value;
  ASSERT_EQ(m.Files.size(), 5u);
  EXPECT_EQ(m.Files[0].Path, "Maps\\Nova.map");
  EXPECT_EQ(m.Client->SHA256, sha256Of("tree/download/Q4Vordhelm.zip"));
  EXPECT_TRUE(sh("unzip -l tree/download/Q4Vordhelm.zip | grep -q Maps/Nova.map", box.dir()));
  // No temporary file is left in the tree.
  for (const auto& [path, id] : after) EXPECT_EQ(path.find(".publicando"), std::string::npos);
}

TEST_F(PublishTest, RefusesWhatTheLauncherCouldNotUse) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string extra;
    std::string message;
  };
  const Case cases[] = {
      {"no executable", [&] { fs::remove(toPath(box.path("client/system/q4.exe"))); }, "",
       "falta system/q4.exe"},
      {"no marker", [&] { fs::remove(toPath(box.path("client/system/vdh_client.ini"))); }, "",
       "falta system/vdh_client.ini"},
      {"another system folder", [] {}, "--system bin", "falta bin/q4.exe"},
      {"a colon in a name", [&] { box.write("client/Maps/a:b.map", "x"); }, "", "Maps/a:b.map"},
      {"a backslash in a name", [&] { ASSERT_TRUE(sh("touch 'client/Maps/a\\b.map'", box.dir())); },
       "", "Maps/a\\b.map"},
      {"a name that begins with two dots", [&] { box.write("client/..abc/x", "x"); }, "",
       "..abc/x"},
      {"names equal but for case", [&] { box.write("client/maps/vordhelm.map", "x"); }, "",
       "maiúsculas e minúsculas"},
      {"output inside the client", [] {}, "--out " + shq(box.path("client/srv")),
       "dentro da pasta do client"},
      {"news that are no array", [&] { box.write("news.json", "{}"); }, "", "array JSON"},
      {"an unknown option", [] {}, "--sem-isso", "Opção desconhecida"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.arrange();
    auto o = publish(c.extra, "refused");
    EXPECT_NE(o.status, 0);
    EXPECT_NE(o.output.find(c.message), std::string::npos) << o.output;
    EXPECT_FALSE(box.exists("refused/api/launcher"));
    EXPECT_FALSE(box.exists("client/srv/api"));
    fs::remove_all(toPath(box.path("client")));
    fs::remove_all(toPath(box.path("refused")));
  }
}

// Every client file is served to every player: a private key among them, or
// a link to a file elsewhere on the publisher's machine, stops the publish
// before anything is written.
TEST_F(PublishTest, RefusesToServeKeysAndWhatLiesOutsideTheClient) {
  ASSERT_TRUE(sh(shq(publisher()) + " keygen --out " + shq(box.path("keys")) + " >/dev/null"));
  const std::string pem = box.read("keys/release.key");
  box.write("outside/secret.txt", "segredo");
  const std::string kKeyFile = "chave privada e seria publicado para todos os jogadores: ";
  const std::string kLeaves = "Link que leva para fora da pasta do client: ";
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string extra;
    std::string message;
  };
  const Case cases[] = {
      {"--key inside the client", [&] { box.write("client/chave/release.key", pem); },
       " --key " + shq(box.path("client/chave/release.key")), "dentro da pasta do client"},
      {"the release key among the client's files",
       [&] { box.write("client/system/release.key", pem); }, "", kKeyFile + "system/release.key"},
      {"an RSA key after its attributes",
       [&] {
         box.write(
             "client/Maps/id.pem",
             "Bag Attributes\n    localKeyID: 01 02\n-----BEGIN RSA PRIVATE KEY-----\nMIIE\n");
       },
       "", kKeyFile + "Maps/id.pem"},
      {"an encrypted key",
       [&] { box.write("client/a.key", "-----BEGIN ENCRYPTED PRIVATE KEY-----\nMIIF\n"); }, "",
       kKeyFile + "a.key"},
      {"an OpenSSH key",
       [&] { box.write("client/id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY-----\nb3Bl\n"); }, "",
       kKeyFile + "id_ed25519"},
      {"a link to a file outside",
       [&] {
         fs::create_symlink(toPath(box.path("outside/secret.txt")),
                            toPath(box.path("client/Maps/secret.txt")));
       },
       "", kLeaves + "Maps/secret.txt"},
      {"a relative link that climbs out",
       [&] {
         fs::create_symlink("../../outside/secret.txt", toPath(box.path("client/Maps/s.txt")));
       },
       "", kLeaves + "Maps/s.txt"},
      {"a link to a folder outside",
       [&] {
         fs::create_directory_symlink(toPath(box.path("outside")),
                                      toPath(box.path("client/Extra")));
       },
       "", kLeaves + "Extra"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.arrange();
    auto o = publish(c.extra, "refused");
    EXPECT_NE(o.status, 0);
    EXPECT_NE(o.output.find(c.message), std::string::npos) << o.output;
    EXPECT_FALSE(box.exists("refused")) << "a refused publish writes nothing";
    EXPECT_FALSE(box.exists("refused.publish-cache.json"));
    fs::remove_all(toPath(box.path("client")));
  }
}

// The hash cache spares reading a file whose size and time are unchanged; its
// first bytes are still looked at.
TEST_F(PublishTest, RefusesAKeyInAFileTheHashCacheKnows) {
  const std::string pem =
      "-----BEGIN EC PRIVATE KEY-----\nMHcCAQEEI\n-----END EC PRIVATE KEY-----\n";
  box.write("client/system/notas.txt", std::string(pem.size(), 'x'));
  ASSERT_EQ(publish().status, 0);
  const std::string manifest = box.read("tree/api/launcher");
  const int64_t mtime = statFile(box.path("client/system/notas.txt")).value.mtimeNs;
  box.write("client/system/notas.txt", pem);
  ASSERT_TRUE(setFileTimeNs(box.path("client/system/notas.txt"), mtime));

  auto o = publish();
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.output.find("todos os jogadores: system/notas.txt"), std::string::npos) << o.output;
  EXPECT_EQ(box.read("tree/api/launcher"), manifest);
  EXPECT_EQ(box.read("tree/atualizacoes/system/notas.txt"), std::string(pem.size(), 'x'));
}

TEST_F(PublishTest, PublishesLinksWithinTheClientAndFilesThatHoldNoPrivateKey) {
  fs::create_directories(toPath(box.path("client/Docs")));
  fs::create_symlink("../Maps/Vordhelm.map", toPath(box.path("client/Docs/mapa.map")));
  box.write("client/Docs/release.pub",
            "-----BEGIN PUBLIC KEY-----\nMFkw\n-----END PUBLIC KEY-----\n");
  box.write("client/Docs/ca.pem", "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
  box.write("client/Docs/leia.txt", "-----BEGIN nada\nPRIVATE KEY-----\n");
  auto o = publish();
  ASSERT_EQ(o.status, 0) << o.output;
  auto m = decodeManifest(box.read("tree/api/launcher"));
  ASSERT_TRUE(m.ok());
  std::map<std::string, std::string> hashes;
  for (const auto& f : m.value.Files) hashes[f.Path] = f.SHA256;
  EXPECT_EQ(hashes["Docs\\mapa.map"], sha256Of("client/Maps/Vordhelm.map"));
  EXPECT_EQ(box.read("tree/atualizacoes/Docs/mapa.map"), box.read("client/Maps/Vordhelm.map"));
  EXPECT_FALSE(fs::is_symlink(toPath(box.path("tree/atualizacoes/Docs/mapa.map"))));
  for (const char* name : {"Docs\\release.pub", "Docs\\ca.pem", "Docs\\leia.txt"}) {
    EXPECT_TRUE(hashes.count(name)) << name;
  }
}

TEST_F(PublishTest, DrawsTheProgressBarOnlyOnATerminal) {
  auto plain = publish();
  EXPECT_EQ(plain.output.find('\r'), std::string::npos);
  fs::remove_all(toPath(box.path("tree")));
  std::string cmd =
      shq(publisher()) + " --client " + shq(box.path("client")) + " --out " + shq(box.path("tree"));
  std::string onTty = shOut("script -qec " + shq(cmd) + " /dev/null");
  EXPECT_NE(onTty.find("Conferindo arquivos"), std::string::npos) << onTty;
  EXPECT_NE(onTty.find("100%"), std::string::npos) << onTty;
}

TEST_F(PublishTest, KeygenMakesAKeyOnlyItsOwnerReadsAndAOneLinePublicKey) {
  std::string out = shOut(shq(publisher()) + " keygen --out " + shq(box.path("keys")) + " 2>&1");
  struct stat st {};
  ASSERT_EQ(::stat(box.path("keys/release.key").c_str(), &st), 0) << out;
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(box.read("keys/release.key").starts_with("-----BEGIN PRIVATE KEY-----"));
  const std::string pub = box.read("keys/release.pub");
  ASSERT_TRUE(pub.ends_with("\n"));
  EXPECT_EQ(pub.find('\n'), pub.size() - 1) << "one line";
  EXPECT_TRUE(publicPointFromLine(pub).has_value()) << pub;
  EXPECT_NE(out.find(pub.substr(0, pub.size() - 1)), std::string::npos) << out;
  // OpenSSL itself reads the public key line as the DER of the private key's public half.
  EXPECT_EQ(shOut("base64 -d " + shq(box.path("keys/release.pub")) +
                  " | openssl pkey -pubin -inform DER -outform PEM"),
            shOut("openssl pkey -in " + shq(box.path("keys/release.key")) + " -pubout"));

  const std::string key = box.read("keys/release.key");
  EXPECT_NE(
      system(
          (shq(publisher()) + " keygen --out " + shq(box.path("keys")) + " 2>/dev/null").c_str()),
      0);
  EXPECT_EQ(box.read("keys/release.key"), key) << "an existing key is never replaced";
}

TEST_F(PublishTest, SignsTheManifestBytesWithAVersionThatOnlyGrowsAndAnExpiry) {
  ASSERT_TRUE(sh(shq(publisher()) + " keygen --out " + shq(box.path("keys")) + " >/dev/null"));
  const std::vector<std::string> trusted{box.read("keys/release.pub")};
  const std::string key = " --key " + shq(box.path("keys/release.key"));

  auto o = publish(key + " --version 100 --expires 7");
  ASSERT_EQ(o.status, 0) << o.output;
  EXPECT_NE(o.output.find("Manifesto assinado: versão 100, vale até"), std::string::npos)
      << o.output;
  const std::string manifest = box.read("tree/api/launcher");
  EXPECT_EQ(
      checkSignature(osPlatform().verifyP256, trusted, manifest, box.read("tree/api/launcher.sig")),
      SignatureCheck::Valid);
  auto stamp = readReleaseStamp(manifest);
  ASSERT_TRUE(stamp.has_value());
  EXPECT_EQ(stamp->version, 100);
  EXPECT_NEAR(static_cast<double>(stamp->expires),
              static_cast<double>(std::time(nullptr) + 7 * 86400), 120.0);
  EXPECT_TRUE(decodeManifest(manifest).ok());

  for (const char* version : {"100", "99"}) {
    auto refused = publish(key + " --version " + version);
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.output.find("não é maior que a da árvore (100)"), std::string::npos)
        << refused.output;
    EXPECT_EQ(box.read("tree/api/launcher"), manifest) << "a refused publish writes nothing";
  }

  ASSERT_EQ(publish(key).status, 0) << "the default version is the time in seconds";
  EXPECT_GE(readReleaseStamp(box.read("tree/api/launcher"))->version, std::time(nullptr) - 60);

  box.write("tree/release.key", box.read("keys/release.key"));
  auto inside = publish(" --key " + shq(box.path("tree/release.key")));
  EXPECT_NE(inside.status, 0);
  EXPECT_NE(inside.output.find("não pode ficar dentro da árvore"), std::string::npos)
      << inside.output;

  auto unsignedTree = publish("--unsigned");
  ASSERT_EQ(unsignedTree.status, 0) << unsignedTree.output;
  EXPECT_NE(unsignedTree.output.find("Árvore sem assinatura"), std::string::npos);
  EXPECT_FALSE(box.exists("tree/api/launcher.sig")) << "no signature of an earlier manifest";
  EXPECT_FALSE(readReleaseStamp(box.read("tree/api/launcher")).has_value());
}

// A year at most; a count of days that would overflow is refused like any
// other value out of range.
TEST_F(PublishTest, BoundsTheSignedManifestsLifeToAYear) {
  ASSERT_TRUE(sh(shq(publisher()) + " keygen --out " + shq(box.path("keys")) + " >/dev/null"));
  const std::string key = " --key " + shq(box.path("keys/release.key"));
  for (const char* days : {"367", "0", "-1", "106751991167301", "99999999999999999999"}) {
    SCOPED_TRACE(days);
    auto o = publish(key + " --expires " + days);
    EXPECT_NE(o.status, 0);
    EXPECT_NE(
        o.output.find(std::string("Valor inválido para --expires: ") + days + " (de 1 a 366 dias)"),
        std::string::npos)
        << o.output;
    EXPECT_FALSE(box.exists("tree"));
  }
  auto o = publish(key + " --expires 366");
  ASSERT_EQ(o.status, 0) << o.output;
  EXPECT_NEAR(static_cast<double>(readReleaseStamp(box.read("tree/api/launcher"))->expires),
              static_cast<double>(std::time(nullptr) + 366 * 86400), 120.0);
}

// The admin repeats a publish with --out alone: the key, the news, the
// launcher build and the rest come from the last publish of that tree. What
// no memory covers (a tree from an older publisher) is refused rather than
// silently dropped, unless the admin says so.
TEST_F(PublishTest, RepeatsTheLastOptionsAndDropsKeyOrNewsOnlyOnTheAdminsWord) {
  ASSERT_TRUE(sh(shq(publisher()) + " keygen --out " + shq(box.path("keys")) + " >/dev/null"));
  ASSERT_EQ(publish("--key " + shq(box.path("keys/release.key")) + " --server-name Norte").status,
            0);
  const std::string first = box.read("tree/api/launcher");
  box.write("client/Maps/Nova.map", "nova");

  auto again = shOut(shq(publisher()) + " --out " + shq(box.path("tree")) + " --no-progress 2>&1");
  EXPECT_NE(again.find("Manifesto assinado"), std::string::npos) << again;
  auto m = decodeManifest(box.read("tree/api/launcher")).value;
  EXPECT_EQ(m.Files.size(), 6u);
  EXPECT_EQ(m.News.size(), 1u);
  ASSERT_TRUE(m.Launcher.has_value());
  EXPECT_EQ(m.Discord, "https://discord.gg/vdh");
  EXPECT_NE(box.read("tree/api/config").find("Norte"), std::string::npos);
  EXPECT_GT(readReleaseStamp(box.read("tree/api/launcher"))->version,
            readReleaseStamp(first)->version)
      << "a second signed publish within the same second gets a greater version";

  fs::remove(toPath(box.path("tree.publish-options.json")));
  const std::string manifest = box.read("tree/api/launcher");
  struct Drop {
    const char* extra;
    const char* refusal;  // "" when the publish goes through
  };
  for (const auto& [extra, refusal] : std::initializer_list<Drop>{
           {"", "A árvore é assinada e esta publicação não tem --key"},
           {"--unsigned --no-news", ""},
       }) {
    SCOPED_TRACE(extra);
    auto o = shOut(shq(publisher()) + " --client " + shq(box.path("client")) + " --out " +
                   shq(box.path("tree")) + " --no-progress " + extra + " 2>&1; echo \"<$?>\"");
    if (*refusal) {
      EXPECT_NE(o.find(refusal), std::string::npos) << o;
      EXPECT_NE(o.find("<1>"), std::string::npos) << o;
      EXPECT_EQ(box.read("tree/api/launcher"), manifest) << "a refused publish writes nothing";
    } else {
      EXPECT_NE(o.find("<0>"), std::string::npos) << o;
    }
  }
  EXPECT_FALSE(box.exists("tree/api/launcher.sig"));
  EXPECT_TRUE(decodeManifest(box.read("tree/api/launcher")).value.News.empty());

  ASSERT_EQ(publish().status, 0);
  fs::remove(toPath(box.path("tree.publish-options.json")));
  auto refused = shOut(shq(publisher()) + " --client " + shq(box.path("client")) + " --out " +
                       shq(box.path("tree")) + " --no-progress 2>&1");
  EXPECT_NE(refused.find("A árvore tem notícias e esta publicação não tem --news"),
            std::string::npos)
      << refused;
}

// api/status is the admin's live word on the servers: a publish leaves it
// alone unless told, and a dry run lists what would change and writes nothing.
TEST_F(PublishTest, LeavesTheStatusAloneAndADryRunWritesNothing) {
  ASSERT_EQ(publish().status, 0);
  const std::string status = R"({"login":false,"game":true,"online":7})";
  box.write("tree/api/status", status);
  ASSERT_EQ(publish().status, 0);
  EXPECT_EQ(box.read("tree/api/status"), status);
  ASSERT_EQ(publish("--status-login true --status-online 3").status, 0);
  EXPECT_NE(box.read("tree/api/status"), status);

  const auto before = snapshot();
  const std::string remembered = box.read("tree.publish-options.json");
  box.write("client/Maps/Vordhelm.map", std::string(2 << 20, 'n'));
  box.write("client/Maps/Nova.map", "nova");
  fs::remove(toPath(box.path("client/Sons/música.uax")));
  auto o = publish("--dry-run");
  ASSERT_EQ(o.status, 0) << o.output;
  for (const char* line : {"  alterado Maps\\Vordhelm.map (2 MB)\n",
                           "  novo     Maps\\Nova.map (4 bytes)\n", "  removido Sons\\música.uax\n",
                           "Mudariam 1 novo(s), 1 alterado(s), 1 removido(s): 2 MB a baixar por "
                           "jogador. Nada foi gravado (--dry-run).\n"}) {
    EXPECT_NE(o.output.find(line), std::string::npos) << line << "\n" << o.output;
  }
  EXPECT_EQ(o.output.find("q4.exe"), std::string::npos) << "unchanged files are not listed";
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(box.read("tree.publish-options.json"), remembered);
}

// The check reads the tree as a launcher would and names every fault.
TEST_F(PublishTest, CheckFindsWhatAPlayerWouldMeet) {
  ASSERT_TRUE(sh(shq(publisher()) + " keygen --out " + shq(box.path("keys")) + " >/dev/null"));
  ASSERT_TRUE(sh(shq(publisher()) + " keygen --out " + shq(box.path("other")) + " >/dev/null"));
  ASSERT_EQ(publish("--key " + shq(box.path("keys/release.key"))).status, 0);
  auto check = [&](const std::string& args) {
    Outcome o;
    o.output = shOut(shq(publisher()) + " check " + shq(box.path("tree")) + " " + args +
                     " 2>&1; echo \"<$?>\"");
    auto at = o.output.rfind('<');
    o.status = std::stoi(o.output.substr(at + 1));
    return o;
  };
  auto good = check("--pub " + shq(box.path("keys/release.pub")));
  EXPECT_EQ(good.status, 0) << good.output;
  EXPECT_NE(good.output.find("assinatura válida"), std::string::npos) << good.output;
  EXPECT_NE(good.output.find("Árvore conferida: 7 arquivos, nenhum problema."), std::string::npos)
      << good.output;

  box.write("tree/atualizacoes/Maps/Vordhelm.map", std::string(300000, 'x'));
  fs::remove(toPath(box.path("tree/atualizacoes/system/q4.exe")));
  auto bad = check("--pub " + shq(box.path("other/release.pub")));
  EXPECT_EQ(bad.status, 1) << bad.output;
  for (const char* line :
       {"atualizacoes/Maps/Vordhelm.map: o SHA-256 não confere com o manifesto",
        "atualizacoes/system/q4.exe: não existe",
        "api/launcher.sig: não foi feita por nenhuma das chaves dadas", "3 problema(s)."}) {
    EXPECT_NE(bad.output.find(line), std::string::npos) << line << "\n" << bad.output;
  }
}

}  // namespace
}  // namespace vdh
