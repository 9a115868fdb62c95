/*
 * Checks the choice of a loading screen: one .utx file from a pool folder is copied over the live
 * package, picked by the clock. Each test builds a client tree, adjusts settings and clock, calls
 * the function and reads the live file back. File contents equal or describe their source, so the
 * text read tells which candidate won.
 */
#include <gtest/gtest.h>

#include "base/files.h"
#include "launcher/play/loading_screens.h"
#include "launcher/play/play.h"
#include "support/client_tree.h"

namespace vdh {
namespace {

using test::ClientTree;
using test::Sandbox;

const char* kLive = "SysTextures/VDHTelas.utx";

struct Case {
  const char* name;
  std::vector<std::string> pool;  // names in system/vdhtelas, content = name
  bool targetFolder = true;
  bool on = true;
  int64_t clockNs = 0;
  const char* expect;  // live package content afterwards; nullptr: absent
};

TEST(SortearTela, PicksFromThePoolByTheClock) {
  // Candidates are taken in name order and other files are not counted. With a, b and c.utx, time
  // 4 gives 4 % 3 = 1, hence "b.utx"; counting notes.txt would give 4 % 4 = 0 and "a.utx".
  const Case cases[] = {
      {"rotation off", {"a.utx"}, true, false, 0, "original"},
      {"one candidate", {"only.utx"}, true, true, 12345, "only.utx"},
      {"empty pool", {}, true, true, 0, "original"},
      {"capital extension is no candidate", {"A.UTX", "b.Utx"}, true, true, 0, "original"},
      {"no target folder", {"a.utx"}, false, true, 0, nullptr},
      {"index is time modulo count",
       {"c.utx", "a.utx", "b.utx", "notes.txt"},
       true,
       true,
       4,
       "b.utx"},
      {"index zero", {"c.utx", "a.utx", "b.utx"}, true, true, 3'000'000'000, "a.utx"},
      {"last index", {"c.utx", "a.utx", "b.utx"}, true, true, 5, "c.utx"},
  };
  for (const auto& c : cases) {
    // A new tree per case keeps candidates and live files of earlier cases out of the count.
    Sandbox box;
    ClientTree t(box);
    t.makeClient();
    // Creates the folder even for an empty pool, which keeps that case apart from the missing
    // folder tested below.
    makeDirs(t.path("system/vdhtelas"));
    for (const auto& n : c.pool) t.write("system/vdhtelas/" + n, n);
    if (c.targetFolder) t.write(kLive, "original");
    t.launcher().setup().settings.telas = c.on;
    t.clock().ns = c.clockNs;
    sortearTela(t.launcher().settings(), t.launcher().clientDir(), t.launcher().platform().clock);
    if (c.expect) {
      EXPECT_EQ(t.read(kLive), c.expect) << c.name;
    } else {
      // The missing target folder must not be created either.
      EXPECT_FALSE(t.exists("SysTextures")) << c.name;
    }
    // No side file may remain, whether or not a screen was copied.
    EXPECT_FALSE(t.exists(std::string(kLive) + ".tmp")) << c.name;
  }
}

TEST(SortearTela, MissingPoolLeavesTheTargetAlone) {
  Sandbox box;
  ClientTree t(box);
  t.write(kLive, "original");
  sortearTela(t.launcher().settings(), t.launcher().clientDir(), t.launcher().platform().clock);
  EXPECT_EQ(t.read(kLive), "original");
}

// Both default locations are filled as well, so falling back to either one would change a result.
TEST(SortearTela, SettingsMoveThePoolAndTheTarget) {
  Sandbox box;
  ClientTree t(box);
  t.launcher().setup().settings.telasPasta = "Extra/Telas";
  t.launcher().setup().settings.telasArquivo = "Tex/Live.utx";
  t.write("Extra/Telas/x.utx", "from custom pool");
  t.write("system/vdhtelas/y.utx", "default pool");
  t.write("Tex/Live.utx", "original");
  t.write(kLive, "default live");
  sortearTela(t.launcher().settings(), t.launcher().clientDir(), t.launcher().platform().clock);
  EXPECT_EQ(t.read("Tex/Live.utx"), "from custom pool");
  EXPECT_EQ(t.read(kLive), "default live");
}

}  // namespace
}  // namespace vdh
