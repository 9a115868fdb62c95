/*
 * Checks the JSON that infoInstalacao() builds to offer a client install, from the manifest's
 * optional package and the launcher's settings. A table covers the choice between a download page,
 * a package and no offer, and a second test covers the call without a manifest.
 */
#include "launcher/update/install_offer.h"

#include <gtest/gtest.h>

#include "formats/launcher_data.h"
#include "launcher/client/client_folder.h"
#include "launcher/session/launcher.h"
#include "support/sandbox.h"
#include "support/test_platform.h"

namespace vdh {
namespace {

class InfoInstalacaoTest : public test::SandboxTest {
 protected:
  InfoInstalacaoTest() : l(platform) {
    l.setup().paths.exeDir = box.path("launcher");
    l.setup().settings.instalarEm = box.path("Jogos/Q4 Vord Helm");
  }

  // Only the Client field is filled, so the differences between cases come from the package alone.
  // The manifest lives just for this call, and the result is returned as a separate value.
  Json offer(std::optional<ClientPkg> client) {
    Manifest m;
    m.Client = std::move(client);
    return infoInstalacao(updateContextOf(l), &m);
  }

  Platform platform = vdh::test::testPlatform({});
  Launcher l;
};

TEST_F(InfoInstalacaoTest, BuildsThePageOrThePackageCase) {
  struct Case {
    const char* name;
    std::optional<ClientPkg> client;
    const char* want;  // the offer without "antigo" and "pasta"
  };
  const Case cases[] = {
      {"no package", std::nullopt, R"({"disponivel":false})"},
      {"package", ClientPkg{"pkg/c.zip", 100, "", 300, "", ""},
       R"({"disponivel":true,"extraido":300,"tamanho":100})"},
      {"package of unknown unpacked size", ClientPkg{"c.zip", 100, "", 0, "", ""},
       R"({"disponivel":true,"extraido":0,"tamanho":100})"},
      {"page wins over a package", ClientPkg{"c.zip", 100, "", 300, "", "https://p/d"},
       R"({"disponivel":true,"pagina":"https://p/d","tamanho":100})"},
      {"page without size", ClientPkg{"", 0, "", 0, "", "http://p"},
       R"({"disponivel":true,"pagina":"http://p"})"},
      {"capital scheme is no page", ClientPkg{"c.zip", 5, "", 7, "", "HTTPS://p"},
       R"({"disponivel":true,"extraido":7,"tamanho":5})"},
      {"capital page and no package", ClientPkg{"", 5, "", 7, "", "HTTPS://p"},
       R"({"disponivel":false})"},
      {"size 0 not released yet", ClientPkg{"c.zip", 0, "", 7, "", ""}, R"({"disponivel":false})"},
      {"negative size", ClientPkg{"c.zip", -1, "", 7, "", ""}, R"({"disponivel":false})"},
  };
  for (const auto& c : cases) {
    Json got = offer(c.client);
    ASSERT_TRUE(got.contains("antigo")) << c.name;
    ASSERT_TRUE(got.contains("pasta")) << c.name;
    // These two keys depend on settings and folders, not on the package, so they are compared with
    // the functions that compute them and then erased. What remains is compared as text, so each
    // expected string must list its keys in the order dump() writes them.
    EXPECT_EQ(got["antigo"], temClientAntigo(l.settings(), l.paths().exeDir)) << c.name;
    EXPECT_EQ(got["pasta"], pastaSugerida(l.settings(), l.platform(), l.paths().exeDir, l.dados()))
        << c.name;
    got.erase("antigo");
    got.erase("pasta");
    EXPECT_EQ(got.dump(), c.want) << c.name;
  }
}

TEST_F(InfoInstalacaoTest, WithoutManifestOnlyTheFixedKeys) {
  // A q4.exe under the launcher's own folder is what turns "antigo" true here; the suggested
  // folder is the one set in the constructor.
  box.write("launcher/system/q4.exe", "old client");
  Json got = infoInstalacao(updateContextOf(l), nullptr);
  EXPECT_EQ(got.size(), 3u);
  EXPECT_EQ(got["disponivel"], false);
  EXPECT_EQ(got["antigo"], true);
  EXPECT_EQ(got["pasta"], box.path("Jogos/Q4 Vord Helm"));
}

}  // namespace
}  // namespace vdh
