// Nesting deep enough to exhaust the stack, in every JSON the launcher reads:
// the server's answers and its own files. Too deep is unreadable, never a
// crash; the Windows build, with its smaller stack, runs these under wine too.

#include <gtest/gtest.h>

#include "base/json_depth.h"
#include "formats/launcher_data.h"
#include "formats/manifest.h"
#include "formats/resume_record.h"
#include "launcher/bridge/bridge.h"
#include "launcher/session/hash_cache.h"
#include "ports/platform.h"

namespace vdh {
namespace {

// nested(2) gives "[[0]]": the depth counts brackets only, and the inner text sits in the deepest
// one.
std::string nested(int depth, const std::string& inner = "0") {
  return std::string(static_cast<size_t>(depth), '[') + inner +
         std::string(static_cast<size_t>(depth), ']');
}

TEST(JsonNesting, CountsOnlyBracketsOutsideTexts) {
  struct Case {
    std::string text;
    int limit;
    bool within;
  };
  // An escaped quote does not close a text, but a quote after an escaped backslash does: in the
  // seventh case the text ends there and the brackets after it reach depth 3, over the limit of 2.
  // Unclosed texts and surplus closing brackets pass, since this judges depth and not whether the
  // JSON is valid.
  const Case cases[] = {
      {nested(3), 3, true},
      {nested(4), 3, false},
      {R"({"a":{"b":[1]}})", 3, true},
      {R"({"a":{"b":[[1]]}})", 3, false},
      {R"(["[[[[[["])", 1, true},
      {R"(["\"[[[[", 1])", 1, true},
      {R"(["\\", [[1]]])", 2, false},
      {R"(["\\\"[[", 1])", 1, true},
      {R"(["a\\\\", [[1]]])", 2, false},
      {R"(["[[[[)", 1, true},
      {R"(["", [[1]]])", 2, false},
      {"]]]]" + nested(2), 2, true},
      {"", 0, true},
  };
  for (const auto& c : cases) EXPECT_EQ(jsonNestingWithin(c.text, c.limit), c.within) << c.text;
}

TEST(JsonNesting, EveryReaderRefusesDocumentsNestedFiftyThousandDeep) {
  const std::string deep = nested(50000);
  const std::string deepObject = R"({"size":1,"sha256":"ab","x":)" + deep + "}";

  EXPECT_FALSE(decodeManifest(R"({"news":[)" + deep + "]}").ok());
  EXPECT_FALSE(decodeManifest(deep).ok());

  // "idioma" comes before the deep part, yet it reads as empty: the document is refused whole, and
  // no field read on the way is kept.
  LauncherData d = decodeDados(R"({"idioma":"en","x":)" + deep + "}");
  EXPECT_EQ(d.Idioma, "");

  EXPECT_FALSE(decodeResumeRecord(deepObject).has_value());

  HashCache cache{osPlatform().createSha256};
  // The first load puts in one good entry, so the check below can tell a refused second load from
  // one that cleared the cache or added "b.u".
  cache.loadText(R"({"a.u":{"size":3,"mtime":1,"hash":"ab"}})");
  cache.loadText(R"({"b.u":)" + deep + "}");
  ASSERT_EQ(cache.snapshot().size(), 1u) << "a document too deep leaves the cache as it was";
  EXPECT_EQ(cache.snapshot().begin()->first, "a.u");

  std::string why;
  EXPECT_FALSE(decodeCall("vdhOpen", "[" + deep + "]", why).has_value());
  EXPECT_EQ(why, "vdhOpen: argumentos inválidos");
}

TEST(JsonNesting, DocumentsWithinTheLimitReadAsBefore) {
  // The object, the "news" array and the 60 inner arrays make 62 levels, which must still pass;
  // the whole inner nest counts as one news entry.
  auto m = decodeManifest(R"({"news":[)" + nested(60) + R"(],"files":[]})");
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m.value.News.size(), 1u);
  std::string why;
  auto call = decodeCall("vdhUpdate", "[true]", why);
  ASSERT_TRUE(call.has_value()) << why;
  EXPECT_EQ(call->at(0), true);
  // An unknown name and bad arguments both give no call; only the text in `why` tells them apart.
  EXPECT_FALSE(decodeCall("naoExiste", "[]", why).has_value());
  EXPECT_EQ(why, "função desconhecida: naoExiste");
}

}  // namespace
}  // namespace vdh
