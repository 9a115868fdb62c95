/*
 * Feeds JSON texts to decodeManifest and checks either the Manifest it fills or that ok() is
 * false. Accepted bodies are compared field by field, while refused ones only have to fail.
 * Together the cases mark out how lenient the decoder is: odd key case, unknown members, nulls and
 * text after the first value all pass, whereas a wrong type in a known field refuses the whole
 * manifest, except inside chunks. The last test covers isWebAddress separately.
 */
#include "formats/manifest.h"
#include "base/url.h"

#include <gtest/gtest.h>

namespace vdh {
namespace {

TEST(DecodeManifest, ReadsEveryRecord) {
  auto got = decodeManifest(R"({
    "files": [{"path": "System\\Core.u", "size": 12, "sha256": "AB"}, {"path": "a b"}],
    "launcher": {"path": "Vordhelm-Launcher.exe", "size": 5, "sha256": "cd"},
    "news": [{"date": "1/2", "title": "Oi", "text": "t"}, "só texto", 3, null],
    "client": {"path": "pkg/client.zip", "size": 100, "sha256": "ef", "unpacked": 300,
               "url": "https://cdn/x.zip", "pagina": "http://p"},
    "extra": {"ignored": true}
  })");
  // Stops the test here on a refusal, with the decoder's own message, before the value is looked
  // at.
  ASSERT_TRUE(got.ok()) << got.error.text;
  const Manifest& m = got.value;
  ASSERT_EQ(m.Files.size(), 2u);
  // Values are passed on as they stand: the backslash is not turned into a slash, and the hash
  // keeps its capitals.
  EXPECT_EQ(m.Files[0].Path, "System\\Core.u");
  EXPECT_EQ(m.Files[0].Size, 12);
  EXPECT_EQ(m.Files[0].SHA256, "AB");
  EXPECT_EQ(m.Files[1].Path, "a b");
  // The second entry gives only a path, so its size is 0 and its hash is empty.
  EXPECT_EQ(m.Files[1].Size, 0);
  EXPECT_EQ(m.Files[1].SHA256, "");
  ASSERT_TRUE(m.Launcher.has_value());
  EXPECT_EQ(m.Launcher->Path, "Vordhelm-Launcher.exe");
  EXPECT_EQ(m.Launcher->SHA256, "cd");
  // News entries of any type are kept as JSON text without spaces between members. A string
  // therefore keeps its quotes, and null becomes the four letters null.
  EXPECT_EQ(m.News, (std::vector<std::string>{R"({"date":"1/2","title":"Oi","text":"t"})",
                                              R"("só texto")", "3", "null"}));
  ASSERT_TRUE(m.Client.has_value());
  EXPECT_EQ(m.Client->Path, "pkg/client.zip");
  EXPECT_EQ(m.Client->Size, 100);
  EXPECT_EQ(m.Client->SHA256, "ef");
  EXPECT_EQ(m.Client->Unpacked, 300);
  EXPECT_EQ(m.Client->URL, "https://cdn/x.zip");
  EXPECT_EQ(m.Client->Pagina, "http://p");
}

TEST(DecodeManifest, MatchesKeysInAnyLetterCase) {
  auto got = decodeManifest(R"({"FILES": [{"Path": "a", "SIZE": 7, "Sha256": "x"}],
    "Launcher": {"PATH": "l.exe", "sha256": "y"}, "NeWs": [1],
    "CLIENT": {"Pagina": "https://p", "UnPacked": 9, "URL": "u"}})");
  ASSERT_TRUE(got.ok()) << got.error.text;
  ASSERT_EQ(got.value.Files.size(), 1u);
  EXPECT_EQ(got.value.Files[0].Path, "a");
  EXPECT_EQ(got.value.Files[0].Size, 7);
  EXPECT_EQ(got.value.Files[0].SHA256, "x");
  EXPECT_EQ(got.value.Launcher->Path, "l.exe");
  EXPECT_EQ(got.value.News, std::vector<std::string>{"1"});
  EXPECT_EQ(got.value.Client->Pagina, "https://p");
  EXPECT_EQ(got.value.Client->Unpacked, 9);
  EXPECT_EQ(got.value.Client->URL, "u");
}

TEST(DecodeManifest, PassesOverUnknownMembersAndKeepsNewsAsWritten) {
  // Unknown members are skipped whole, so the known names inside "extra" and "more" are neither
  // read nor checked for type, although their values would be refused in their usual place.
  auto got = decodeManifest(R"({"extra": {"files": [5], "news": {}},
    "files": [{"path": "a", "more": {"path": 5, "size": [true]}, "size": 2}],
    "news": [{"t": [1, {"b": null}], "c": "d", "t": 2.5}, [[]]],
    "launcher": {"path": "l.exe", "notes": [[{"sha256": 1}]]}})");
  ASSERT_TRUE(got.ok()) << got.error.text;
  ASSERT_EQ(got.value.Files.size(), 1u);
  EXPECT_EQ(got.value.Files[0].Path, "a");
  EXPECT_EQ(got.value.Files[0].Size, 2);
  // When a key repeats inside a news entry the later value wins but stays in the first one's
  // place: t becomes 2.5 and still comes before c.
  EXPECT_EQ(got.value.News, (std::vector<std::string>{R"({"t":2.5,"c":"d"})", "[[]]"}));
  EXPECT_EQ(got.value.Launcher->Path, "l.exe");
}

TEST(DecodeManifest, EmptyShapesGiveAnEmptyManifest) {
  const char* bodies[] = {
      "null",
      "{}",
      R"({"files": null, "launcher": null, "news": null, "client": null})",
      R"({"files": [], "news": []})",
      "  null  trailing words",
  };
  for (const char* body : bodies) {
    auto got = decodeManifest(body);
    ASSERT_TRUE(got.ok()) << body;
    EXPECT_TRUE(got.value.Files.empty()) << body;
    EXPECT_FALSE(got.value.Launcher.has_value()) << body;
    EXPECT_TRUE(got.value.News.empty()) << body;
    EXPECT_FALSE(got.value.Client.has_value()) << body;
  }
}

TEST(DecodeManifest, IgnoresWhatFollowsTheFirstValue) {
  // Decoding ends with the first complete value. In the second body the empty list that follows
  // therefore does not replace the one already read.
  const char* bodies[] = {
      R"({"files": [{"path": "a"}]} garbage {)",
      R"({"files": [{"path": "a"}]}{"files": []})",
      "{\"files\": [{\"path\": \"a\"}]}\n\n<html>",
  };
  for (const char* body : bodies) {
    auto got = decodeManifest(body);
    ASSERT_TRUE(got.ok()) << body;
    ASSERT_EQ(got.value.Files.size(), 1u) << body;
    EXPECT_EQ(got.value.Files[0].Path, "a") << body;
  }
}

TEST(DecodeManifest, NullMembersKeepTheirZeroValue) {
  auto got = decodeManifest(R"({"files": [null, {"path": null, "size": null, "sha256": "h"}]})");
  ASSERT_TRUE(got.ok());
  // A null entry is not dropped; it counts as a file with an empty path, so positions in the list
  // match the JSON.
  ASSERT_EQ(got.value.Files.size(), 2u);
  EXPECT_EQ(got.value.Files[0].Path, "");
  EXPECT_EQ(got.value.Files[1].Size, 0);
  EXPECT_EQ(got.value.Files[1].SHA256, "h");
}

TEST(DecodeManifest, RefusesValuesOfTheWrongType) {
  // Sizes must be written as plain whole numbers: 1e3 is refused although it equals 1000, and
  // 9223372036854775808 is one more than a signed 64-bit value holds. An empty or blank body is
  // refused too, unlike the body null, which gives an empty manifest.
  const char* bodies[] = {
      R"({"files": [{"size": "12"}]})",
      R"({"files": [{"path": 5}]})",
      R"({"files": [{"sha256": ["a"]}]})",
      R"({"files": [{"size": 1.5}]})",
      R"({"files": [{"size": 1e3}]})",
      R"({"files": [{"size": true}]})",
      R"({"files": [{"size": 9223372036854775808}]})",
      R"({"files": ["a.dat"]})",
      R"({"files": {"path": "a"}})",
      R"({"launcher": "x.exe"})",
      R"({"launcher": {"size": "1"}})",
      R"({"news": {"title": "t"}})",
      R"({"client": {"unpacked": "300"}})",
      R"({"client": {"pagina": 1}})",
      R"({"client": []})",
      R"([{"path": "a"}])",
      R"("text")",
      "",
      "   ",
      "{\"files\": [",
      "<html>erro</html>",
  };
  for (const char* body : bodies) {
    EXPECT_FALSE(decodeManifest(body).ok()) << body;
  }
}

TEST(DecodeManifest, TakesTheWholeSignedRange) {
  auto got = decodeManifest(R"({"files": [{"size": -4}, {"size": 9223372036854775807}]})");
  ASSERT_TRUE(got.ok());
  // Negative sizes pass the decoder, so code that uses Size can't take it to be zero or more.
  EXPECT_EQ(got.value.Files[0].Size, -4);
  EXPECT_EQ(got.value.Files[1].Size, INT64_MAX);
}

TEST(DecodeManifest, ReadsTheDiscordAddressAndRefusesOneThatIsNoText) {
  const struct {
    const char* body;
    const char* discord;  // nullptr: the manifest is refused
  } cases[] = {
      {R"({"discord": "https://discord.gg/vdh", "files": []})", "https://discord.gg/vdh"},
      {R"({"DisCord": "https://discord.gg/vdh"})", "https://discord.gg/vdh"},
      {R"({"discord": null})", ""},
      {R"({"files": [{"discord": "https://x"}], "client": {"discord": "https://y"}})", ""},
      {R"({"discord": 5})", nullptr},
      {R"({"discord": {"url": "https://discord.gg/vdh"}})", nullptr},
  };
  for (const auto& c : cases) {
    auto got = decodeManifest(c.body);
    // Asserts on both outcomes, so the value is only read below when the manifest was accepted.
    // The field counts at the top level only: inside a file or the client it is an unknown member
    // and leaves Discord empty.
    ASSERT_EQ(got.ok(), c.discord != nullptr) << c.body;
    if (c.discord) {
      EXPECT_EQ(got.value.Discord, c.discord) << c.body;
    }
  }
}

TEST(DecodeManifest, ReadsChunkIndicesAndPassesOverOnesItCannotUse) {
  // Chunk data is optional, so a bad shape does not cost the manifest. Text where an object
  // belongs gives no Chunks at all, as for b.bin, while an object with members of the wrong type
  // gives Chunks with those members left at zero, as for c.bin.
  auto got = decodeManifest(R"({
    "files": [{"path": "a.bin", "size": 9, "sha256": "aa",
               "chunks": {"path": "/indices/aa", "size": 40, "sha256": "bb", "later": [1]}},
              {"path": "b.bin", "chunks": "/indices/x"},
              {"path": "c.bin", "chunks": {"path": 7, "size": "big", "sha256": {}}},
              {"path": "d.bin"}],
    "launcher": {"path": "L.exe", "chunks": {"path": "/indices/cc", "size": 3, "sha256": "cc"}}
  })");
  ASSERT_TRUE(got.ok()) << got.error.text;
  const auto& f = got.value.Files;
  ASSERT_EQ(f.size(), 4u);
  ASSERT_TRUE(f[0].Chunks.has_value());
  EXPECT_EQ(f[0].Chunks->Path, "/indices/aa");
  EXPECT_EQ(f[0].Chunks->Size, 40);
  EXPECT_EQ(f[0].Chunks->SHA256, "bb");
  // The index has a hash of its own, which must not overwrite that of the file around it.
  EXPECT_EQ(f[0].SHA256, "aa");
  EXPECT_FALSE(f[1].Chunks.has_value());
  ASSERT_TRUE(f[2].Chunks.has_value());
  EXPECT_EQ(f[2].Chunks->Size, 0);
  EXPECT_FALSE(f[3].Chunks.has_value());
  ASSERT_TRUE(got.value.Launcher && got.value.Launcher->Chunks);
  EXPECT_EQ(got.value.Launcher->Chunks->Path, "/indices/cc");
}

TEST(IsWebAddress, TakesOnlyLowerCaseSchemes) {
  struct Case {
    const char* text;
    bool web;
  };
  // The scheme must match exactly from the first character, so a leading space or a single slash
  // is enough to fail.
  const Case cases[] = {
      {"https://x", true}, {"http://x", true},  {"HTTPS://x", false}, {"Http://x", false},
      {"ftp://x", false},  {"https:/x", false}, {"", false},          {" https://x", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isWebAddress(c.text, WebAddressRule::ExactScheme), c.web) << c.text;
}

}  // namespace
}  // namespace vdh
