/*
 * Checks how the language choice is stored, when the two packs count as usable and how a pack is
 * laid over the client. setIdioma saves the code in launcher.json and idioma reads it back, taking
 * anything but "en" as Portuguese. aplicarIdioma then walks the pack of the given language, finds
 * the target of each file, copies what differs and records hashes in arquivos.json. It needs a
 * client and files in both packs first, otherwise it does nothing and still succeeds. The closing
 * tests take the single-file copy on its own.
 */
#include "launcher/play/language_packs.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/file_copy.h"
#include "base/files.h"
#include "formats/launcher_data.h"
#include "support/client_tree.h"

namespace vdh {
namespace {

using test::ClientTree;
using test::SandboxTest;

// The two halves enclose the target's path, relative to the client and written with backslashes.
const std::string kFalha1 = "Não foi possível trocar o idioma (";
const std::string kFalha2 = "). Feche o jogo, se estiver aberto, e clique em Jogar de novo.";

class Idioma : public SandboxTest {
 protected:
  // Has to stay above `l`, which refers to the launcher inside it; members are initialised in
  // order of declaration.
  ClientTree tree{box};
  Launcher& l = tree.launcher();
};

TEST_F(Idioma, OnlyExactLowerCaseEnglishCountsAsEnglish) {
  struct Case {
    const char* stored;
    const char* inForce;
  };
  for (auto c : {Case{"", "pt"}, Case{"pt", "pt"}, Case{"en", "en"}, Case{"EN", "pt"},
                 Case{"fr", "pt"}, Case{"en ", "pt"}}) {
    // Sets the raw value, past the filter of the free function setIdioma, as a launcher.json with
    // an odd code in it would.
    l.dados().setIdioma(c.stored);
    EXPECT_EQ(idioma(l.dados()), c.inForce) << "stored '" << c.stored << "'";
  }
}

TEST_F(Idioma, ChoosingStoresOnlyTheTwoKnownCodes) {
  EXPECT_EQ(setIdioma(l.dados(), l.paths().dataDir, "en"), "en");
  EXPECT_EQ(l.dados().get().Idioma, "en");
  EXPECT_NE(box.read("data/launcher.json").find("\"en\""), std::string::npos);

  // "en" is in force at this point, so a refused code that fell back to the default "pt" would
  // show. The return value is the code in force, not the one asked for.
  for (const char* other : {"EN", "fr", "", "pt "}) {
    EXPECT_EQ(setIdioma(l.dados(), l.paths().dataDir, other), "en") << other;
    EXPECT_EQ(l.dados().get().Idioma, "en") << other;
  }
  EXPECT_EQ(setIdioma(l.dados(), l.paths().dataDir, "pt"), "pt");
  EXPECT_EQ(idioma(l.dados()), "pt");
}

// Folders do not count at any depth, while an empty file does: flat/file.txt has no content and
// still makes its tree count.
TEST_F(Idioma, TemArquivoNeedsOneFileSomewhereInTheTree) {
  makeDirs(box.path("empty"));
  makeDirs(box.path("hollow/a/b"));
  makeDirs(box.path("hollow/c"));
  box.write("deep/a/b/c/file.txt", "x");
  box.write("flat/file.txt", "");
  struct Case {
    const char* folder;
    bool has;
  };
  for (auto c : {Case{"missing", false}, Case{"empty", false}, Case{"hollow", false},
                 Case{"deep", true}, Case{"flat", true}}) {
    EXPECT_EQ(temArquivo(box.path(c.folder)), c.has) << c.folder;
  }
}

TEST_F(Idioma, PacksAreAvailableOnlyWithAClientAndBothPacksHoldingFiles) {
  struct Case {
    const char* name;
    bool client;
    bool pt;
    bool enFile;
    bool enHollow;
    bool available;
  };
  const Case cases[] = {
      {"both packs", true, true, true, false, true},
      {"no client", false, true, true, false, false},
      {"only pt", true, true, false, false, false},
      {"en only empty folders", true, true, false, true, false},
      {"only en", true, false, true, false, false},
  };
  for (const auto& c : cases) {
    // A new sandbox per case, since packs written for one would make the next look complete.
    test::Sandbox own;
    ClientTree t(own);
    if (c.client) t.makeClient();
    if (c.pt) t.pack("pt", "Core.int", "pt");
    if (c.enFile) t.pack("en", "sub/Core.int", "en");
    if (c.enHollow) makeDirs(t.path("system/vdh_idioma/en/sub/deeper"));
    EXPECT_EQ(idiomasDisponiveis(t.launcher().settings(), t.launcher().clientDir()), c.available)
        << c.name;
  }
}

// A file at the top of the pack goes to the system folder, so Core.int becomes system/Core.int.
// One inside a folder is placed from the client's root, so Maps/Intro.map stays Maps/Intro.map.
TEST_F(Idioma, ApplyingCopiesEachPackFileOverItsTarget) {
  tree.makeClient();
  tree.pack("pt", "Core.int", "pt core");
  tree.pack("en", "Core.int", "en core");
  tree.pack("en", "Maps/Intro.map", "en map");
  tree.write("system/Core.int", "live core");

  EXPECT_TRUE(aplicarIdioma(playContextOf(l), "en").ok());
  EXPECT_EQ(tree.read("system/Core.int"), "en core");
  EXPECT_EQ(tree.read("Maps/Intro.map"), "en map");
  EXPECT_FALSE(tree.exists("system/Core.int.tmp"));

  auto cache = l.cache().snapshot();
  ASSERT_TRUE(cache.count("system\\Core.int"));
  // The cache has to describe the file after the copy. A leftover hash of "live core" would
  // misreport what is on disk.
  EXPECT_EQ(cache["system\\Core.int"].Hash,
            fileHash(tree.platform().createSha256, tree.path("system/Core.int")).value);
  EXPECT_EQ(cache["system\\Core.int"].Size, 7);
  EXPECT_TRUE(cache.count("Maps\\Intro.map"));
  // The pack's own files are hashed for the comparison too and enter the cache beside their
  // targets.
  EXPECT_TRUE(cache.count("system\\vdh_idioma\\en\\Core.int"));
  // Four backslashes in the literal are two in the file, the JSON form of the single one in the
  // key.
  EXPECT_NE(box.read("data/arquivos.json").find("Maps\\\\Intro.map"), std::string::npos);
}

TEST_F(Idioma, AnotherSystemFolderMovesPacksAndTopLevelTargets) {
  test::Sandbox own;
  ClientTree t(own, "Bin");
  t.makeClient();
  t.pack("pt", "Core.int", "pt core");
  t.pack("en", "Core.int", "en core");
  t.pack("en", "Help/Read.txt", "en help");
  EXPECT_TRUE(idiomasDisponiveis(t.launcher().settings(), t.launcher().clientDir()));
  // With "Bin" as the system folder, Core.int follows it to Bin/Core.int, while Help/Read.txt is
  // placed from the root and does not move.
  EXPECT_TRUE(aplicarIdioma(playContextOf(t.launcher()), "en").ok());
  EXPECT_EQ(t.read("Bin/Core.int"), "en core");
  EXPECT_EQ(t.read("Help/Read.txt"), "en help");
  EXPECT_FALSE(t.exists("system/Core.int"));
}

TEST_F(Idioma, SwitchingBackRestoresOnlyWhatThePortuguesePackHas) {
  tree.makeClient();
  tree.pack("pt", "Core.int", "pt core");
  tree.pack("en", "Core.int", "en core");
  tree.pack("en", "Extra.int", "en extra");
  ASSERT_TRUE(aplicarIdioma(playContextOf(l), "en").ok());
  ASSERT_TRUE(aplicarIdioma(playContextOf(l), "pt").ok());
  EXPECT_EQ(tree.read("system/Core.int"), "pt core");
  // Extra.int exists only in the English pack. Switching back copies the Portuguese files and
  // deletes nothing, so the English one stays.
  EXPECT_EQ(tree.read("system/Extra.int"), "en extra");
}

TEST_F(Idioma, ATargetAlreadyInPlaceIsNotCopiedAgain) {
  tree.makeClient();
  tree.pack("pt", "Core.int", "pt core");
  tree.pack("en", "Core.int", "same");
  tree.write("system/Core.int", "same");
  // A time far in the past, in nanoseconds: a copy would stamp the file with the present, so an
  // unchanged time proves that it was left alone.
  const int64_t old = 1'000'000'000'000'000'000;
  ASSERT_TRUE(setFileTimeNs(tree.path("system/Core.int"), old));
  EXPECT_TRUE(aplicarIdioma(playContextOf(l), "en").ok());
  EXPECT_EQ(statFile(tree.path("system/Core.int")).value.mtimeNs, old);
}

TEST_F(Idioma, NothingIsAppliedWithoutBothPacks) {
  tree.makeClient();
  tree.pack("en", "Core.int", "en core");
  tree.write("system/Core.int", "live");
  // The choice is stored even though it cannot be applied yet; applying it reports success so that
  // a missing pack does not stop the game.
  EXPECT_EQ(setIdioma(l.dados(), l.paths().dataDir, "en"), "en");
  EXPECT_TRUE(aplicarIdioma(playContextOf(l), "en").ok());
  EXPECT_EQ(tree.read("system/Core.int"), "live");
}

// A target the copy cannot replace (here a folder standing where the file
// goes, as a file held open by the game would on Windows) ends the walk.
TEST_F(Idioma, AFailedCopyStopsTheWalkAndNamesTheTarget) {
  tree.makeClient();
  tree.pack("pt", "A.int", "pt");
  tree.pack("en", "A.int", "en a");
  tree.pack("en", "B.int", "en b");
  tree.pack("en", "C.int", "en c");
  // A file inside keeps the folder from being replaced as an empty one might be.
  tree.write("system/B.int/held", "x");

  Error e = aplicarIdioma(playContextOf(l), "en");
  EXPECT_EQ(e.text, kFalha1 + "system\\B.int" + kFalha2);
  // The walk goes A, B, C: A stays copied, B fails and C is not reached. Nothing is rolled back,
  // and the cache is saved despite the error so that it knows about A.
  EXPECT_EQ(tree.read("system/A.int"), "en a");
  EXPECT_FALSE(tree.exists("system/C.int"));
  EXPECT_FALSE(tree.exists("system/B.int.tmp"));
  EXPECT_TRUE(box.exists("data/arquivos.json"));
  EXPECT_TRUE(l.cache().snapshot().count("system\\A.int"));
}

// A pack comes from the server as any client file does, and may no more
// replace the launcher, its settings or its data than a manifest entry may.
TEST_F(Idioma, PackFilesNeverReplaceTheLaunchersOwnFiles) {
  struct Case {
    const char* name;
    const char* packRel;  // in the English pack
    const char* target;   // below the client folder
    std::function<void(Launcher&, ClientTree&)> arrange;
  };
  // Each arrange moves one of the launcher's own paths onto the place where the pack file would
  // land. The third target has a folder in its name, so it is placed from the client's root rather
  // than the system folder.
  const Case cases[] = {
      {"settings of a launcher run from the system folder", "launcher.ini", "system/launcher.ini",
       [](Launcher& l, ClientTree& t) { l.setup().paths.exeDir = t.path("system"); }},
      {"the launcher run from the system folder", "Vordhelm-Launcher.exe",
       "system/Vordhelm-Launcher.exe",
       [](Launcher& l, ClientTree& t) {
         l.setup().paths.exePath = t.path("system/Vordhelm-Launcher.exe");
       }},
      {"a data folder inside the client", "Q4Vordhelm/launcher.json", "Q4Vordhelm/launcher.json",
       [](Launcher& l, ClientTree& t) { l.setup().paths.dataDir = t.path("Q4Vordhelm"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Sandbox own;
    ClientTree t(own);
    Launcher& launcher = t.launcher();
    t.makeClient();
    t.write(c.target, "the launcher's own");
    c.arrange(launcher, t);
    t.pack("pt", "Core.int", "pt core");
    t.pack("en", "Core.int", "en core");
    t.pack("en", c.packRel, "from the pack");
    // A protected target is passed over without an error, unlike a copy that fails, so the walk
    // goes on.
    EXPECT_TRUE(aplicarIdioma(playContextOf(launcher), "en").ok());
    EXPECT_EQ(t.read(c.target), "the launcher's own");
    EXPECT_EQ(t.read("system/Core.int"), "en core") << "the other pack files still apply";
  }
}

class CopiarArquivo : public SandboxTest {};

TEST_F(CopiarArquivo, CopiesLargeFilesExactlyAndMakesTheFolders) {
  // The 7 odd bytes leave a short last block for any power-of-two buffer. The pattern repeats
  // every 251 bytes, which does not divide such a buffer, so a swapped or repeated block would
  // show.
  std::string big(3 * 1024 * 1024 + 7, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 % 251);
  auto from = box.write("src.bin", big);
  box.write("old/dst.bin", "older content that is longer than nothing");
  EXPECT_TRUE(copiarArquivo(from, box.path("new/a/b/dst.bin")).ok());
  EXPECT_EQ(box.read("new/a/b/dst.bin"), big);
  // One byte over longer content: writing into the old file without cutting it would leave its
  // tail behind.
  EXPECT_TRUE(copiarArquivo(box.write("small", "s"), box.path("old/dst.bin")).ok());
  EXPECT_EQ(box.read("old/dst.bin"), "s");
  EXPECT_FALSE(box.exists("old/dst.bin.tmp"));
}

TEST_F(CopiarArquivo, FailuresLeaveNoSideFile) {
  auto from = box.write("src.bin", "data");
  box.write("dst/inside", "x");  // the target is a folder that cannot be replaced
  struct Case {
    std::string from;
    std::string to;
    std::string left;
  };
  // In order: a source that does not exist, a target that cannot be replaced, and a folder given
  // as the source. The first and last must leave no target, the second no side file.
  const Case cases[] = {
      {box.path("missing.bin"), box.path("out/dst.bin"), "out/dst.bin"},
      {from, box.path("dst"), "dst.tmp"},
      {box.path("dst"), box.path("out2.bin"), "out2.bin"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(copiarArquivo(c.from, c.to).failed()) << c.from << " -> " << c.to;
    EXPECT_FALSE(box.exists(c.left)) << c.left;
    EXPECT_FALSE(exists(c.to + ".tmp")) << c.to;
  }
}

}  // namespace
}  // namespace vdh
