/*
 * Checks how files inside language packs map to the client files they replace. One function turns
 * a single pack path into its target, a second gathers the lower-case targets from manifest
 * entries and from pack folders on disk, and a third tests whether a manifest path is in such a
 * set. The fixture gives the gathering tests a launcher whose client folder is the sandbox, so
 * files written there act as installed packs.
 */
#include <gtest/gtest.h>

#include "launcher/play/language_packs.h"
#include "launcher/play/language_targets.h"
#include "launcher/session/launcher.h"
#include "support/sandbox.h"
#include "support/test_platform.h"

namespace vdh {
namespace {

TEST(AlvoIdioma, TopLevelFilesGoToTheSystemFolder) {
  struct Case {
    const char* sysDir;
    const char* rel;
    const char* target;
  };
  // Backslashes become slashes and outer separators are dropped before the folder test, so
  // "/Core.int/" still counts as a top-level file and gets the system folder in front. Paths with
  // a folder of their own keep it, and letter case stays as given.
  const Case cases[] = {
      {"system", "Core.int", "system/Core.int"},
      {"system", "/Core.int/", "system/Core.int"},
      {"system", "Maps\\Intro.unr", "Maps/Intro.unr"},
      {"system", "\\\\Maps\\Sub\\x.unr\\\\", "Maps/Sub/x.unr"},
      {"Bin", "Core.int", "Bin/Core.int"},
      {"Game/System", "a", "Game/System/a"},
  };
  for (const auto& c : cases) EXPECT_EQ(alvoIdioma(c.sysDir, c.rel), c.target) << c.rel;
}

class AlvosIdiomaTest : public test::SandboxTest {
 protected:
  AlvosIdiomaTest() : l(platform) { l.setClientDir(box.dir()); }

  // Settings and client folder are read at call time, so a test must change them, and write its
  // pack files, before calling this.
  std::set<std::string> targets(const std::vector<std::string>& paths) {
    std::vector<RemoteFile> files;
    for (const auto& p : paths) {
      RemoteFile f;
      f.Path = p;
      files.push_back(f);
    }
    return alvosIdioma(l.settings(), l.clientDir(), files);
  }

  // Declared before the launcher, which is constructed from it.
  Platform platform = vdh::test::testPlatform({});
  Launcher l;
};

// "system/vdh_idioma/pt/Core.int" loses the pack and language folders, and the remaining top-level
// name goes back under the system folder as "system/core.int". Entries without both a language
// folder and a file below it yield nothing.
TEST_F(AlvosIdiomaTest, CollectsManifestEntriesUnderAnyLanguageFolder) {
  auto got = targets({
      "system/vdh_idioma/pt/Core.int",
      "System\\VDH_Idioma\\EN\\Maps\\Intro.UNR",
      "/system/vdh_idioma/fr/Sub/x.int/",
      "system/vdh_idioma/pt",
      "system/vdh_idioma/pt/",
      "system/vdh_idioma//orphan.int",
      "system/vdh_idioma/Lone.int",
      "system/other/Core.int",
      "Maps/vdh_idioma/pt/a.unr",
  });
  EXPECT_EQ(got, (std::set<std::string>{"system/core.int", "maps/intro.unr", "sub/x.int"}));
}

// On disk only listed languages are walked, so "de" adds nothing, while the manifest entry under
// the unlisted "xx" still counts.
TEST_F(AlvosIdiomaTest, WalksBothPackFolders) {
  box.write("system/vdh_idioma/pt/Core.int", "pt");
  box.write("system/vdh_idioma/en/Maps/Intro.unr", "en");
  box.write("system/vdh_idioma/en/Textures/Deep/Tex.utx", "en");
  box.write("system/vdh_idioma/en/Empty/.keep-dir/x", "");
  box.write("system/vdh_idioma/de/Ignored.int", "not a listed language");
  auto got = targets({"system/vdh_idioma/xx/Help.int"});
  EXPECT_EQ(got,
            (std::set<std::string>{"system/core.int", "maps/intro.unr", "textures/deep/tex.utx",
                                   "empty/.keep-dir/x", "system/help.int"}));
}

// The manifest's "bin" matches the configured "Bin" regardless of case.
TEST_F(AlvosIdiomaTest, FollowsAnotherSystemFolder) {
  l.setup().settings.sysDir = "Bin";
  box.write("Bin/vdh_idioma/pt/Core.int", "pt");
  box.write("system/vdh_idioma/pt/Old.int", "not the system folder any more");
  auto got = targets({"bin/vdh_idioma/en/Engine.int", "system/vdh_idioma/en/Other.int"});
  EXPECT_EQ(got, (std::set<std::string>{"bin/core.int", "bin/engine.int"}));
}

TEST_F(AlvosIdiomaTest, MissingPacksGiveAnEmptySet) {
  EXPECT_TRUE(targets({"system/Core.int"}).empty());
}

// The set holds lower-case paths with slashes, and the whole path must match: neither the bare
// file name nor the parent folder is enough.
TEST(IgnorarNoManifesto, ComparesWithoutCaseAndSeparators) {
  const std::set<std::string> set{"system/core.int", "maps/intro.unr"};
  struct Case {
    const char* rel;
    bool ignored;
  };
  const Case cases[] = {
      {"system\\core.int", true},   {"System\\CORE.INT", true}, {"Maps\\Intro.unr", true},
      {"system\\core.int2", false}, {"core.int", false},        {"system", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ignorarNoManifesto(c.rel, set), c.ignored) << c.rel;
}

}  // namespace
}  // namespace vdh
