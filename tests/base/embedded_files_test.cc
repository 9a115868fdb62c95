/*
 * Checks how request paths are answered from a table of embedded files, how a file name gives its
 * content type, and that the compiled-in page is present. The routing cases run against a small
 * table made in the test, so they do not depend on the real page's files.
 */
#include "base/embedded_files.h"
#include "launcher/startup/embedded_page.h"

#include <gtest/gtest.h>

namespace vdh {
namespace {

TEST(RouteUi, AnswersPathsFromTheTable) {
  const EmbeddedFiles files = {
      {"index.html", "<p>raiz</p>"},
      {"fundo.jpg", "JPEG"},
      {"img/logo.webp", "RIFF"},
      {"sub/index.html", "<p>sub</p>"},
  };
  struct Case {
    const char* path;
    int status;
    const char* type;  // nullptr: not checked
    const char* body;  // nullptr: not checked
    const char* location;
  };
  // Any path ending in /index.html redirects to "./", even under a folder the table lacks, so
  // /x/index.html leads to /x/. A folder without an index, a name in other capitals and a path
  // without its leading slash are all 404.
  const Case cases[] = {
      {"/", 200, "text/html; charset=utf-8", "<p>raiz</p>", ""},
      {"/index.html", 301, nullptr, nullptr, "./"},
      {"/x/index.html", 301, nullptr, nullptr, "./"},
      {"/nada/index.html", 301, nullptr, nullptr, "./"},
      {"/fundo.jpg", 200, "image/jpeg", "JPEG", ""},
      {"/img/logo.webp", 200, "image/webp", "RIFF", ""},
      {"/sub/", 200, "text/html; charset=utf-8", "<p>sub</p>", ""},
      {"/img/", 404, nullptr, nullptr, ""},
      {"/IMG/logo.webp", 404, nullptr, nullptr, ""},
      {"/falta.js", 404, nullptr, nullptr, ""},
      {"/index.htm", 404, nullptr, nullptr, ""},
      {"", 404, nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    UiResponse r = routeUi(files, c.path);
    EXPECT_EQ(r.status, c.status) << c.path;
    if (c.type) {
      EXPECT_EQ(r.contentType, c.type) << c.path;
    }
    if (c.body) {
      EXPECT_EQ(r.body, c.body) << c.path;
    }
    EXPECT_EQ(r.location, c.location) << c.path;
  }
}

TEST(ContentTypeFor, GoesByTheExtensionWithoutCase) {
  EXPECT_EQ(contentTypeFor("INDEX.HTML"), "text/html; charset=utf-8");
  EXPECT_EQ(contentTypeFor("a/b.css"), "text/css; charset=utf-8");
  EXPECT_EQ(contentTypeFor("app.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(contentTypeFor("Logo.WebP"), "image/webp");
  EXPECT_EQ(contentTypeFor("semextensao"), "application/octet-stream");
  // The dot belongs to the folder, so the file itself has no extension.
  EXPECT_EQ(contentTypeFor("pasta.d/arquivo"), "application/octet-stream");
}

TEST(EmbeddedUi, HoldsThePage) {
  const auto& files = embeddedUi();
  UiResponse r = routeUi(files, "/");
  EXPECT_EQ(r.status, 200);
  EXPECT_NE(r.body.find("<html"), std::string_view::npos);
}

}  // namespace
}  // namespace vdh
