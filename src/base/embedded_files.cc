/*
 * Answers request paths from an in-memory table by exact, case-sensitive name. routeUi settles the
 * redirect first, then turns a folder path into its index page, looks the name up and asks
 * contentTypeFor for the type. The body is a view of the table's bytes, so these must outlive the
 * response. pagePolicy stands apart: routeUi leaves the policy field empty in each answer.
 */
#include "base/embedded_files.h"

#include <utility>

#include "base/path_rules.h"
#include "base/text.h"

namespace vdh {

namespace {

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The result points into `files` and holds only while that vector is unchanged. Of two entries
// with the same path the first wins.
const EmbeddedFile* findFile(const EmbeddedFiles& files, std::string_view path) {
  for (const auto& f : files) {
    if (f.path == path) return &f;
  }
  return nullptr;
}

UiResponse notFound() {
  return {404, "text/plain; charset=utf-8", "404 page not found\n", "", ""};
}

}  // namespace

std::string contentTypeFor(std::string_view path) {
  static const std::pair<const char*, const char*> types[] = {
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".json", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
  };
  std::string lower = lowerText(path);
  size_t slash = lower.rfind('/');
  size_t dot = lower.rfind('.');
  // A dot before the last slash belongs to a folder name: "v1.2/readme" has no extension and falls
  // through to the default type.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    std::string_view ext = std::string_view(lower).substr(dot);
    for (const auto& [e, type] : types) {
      if (ext == e) return type;
    }
  }
  return "application/octet-stream";
}

std::string pagePolicy(std::string_view serverOrigin) {
  std::string connect = "'self'";
  const bool web = serverOrigin.starts_with("http://") || serverOrigin.starts_with("https://");
  if (web && serverOrigin.find_first_of(" ;,'\"\r\n") == std::string_view::npos) {
    connect += " " + std::string(serverOrigin);
  }
  return "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'; "
         "img-src 'self' data:; font-src 'self'; connect-src " +
         connect +
         "; object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

UiResponse routeUi(const EmbeddedFiles& files, std::string_view urlPath) {
  if (urlPath.empty() || urlPath[0] != '/') return notFound();
  // Decided before the lookup, so the redirect comes even when the table lacks the page. From
  // "/img/index.html" the relative "./" leads to "/img/".
  if (endsWith(urlPath, "/index.html")) {
    return {301, "text/html; charset=utf-8", "<a href=\"./\">Moved Permanently</a>.\n", "./", ""};
  }
  std::string name(urlPath.substr(1));
  // "/" becomes "index.html" and "/img/" becomes "img/index.html", while "/img" is looked up as it
  // stands.
  if (name.empty() || name.back() == '/') name += "index.html";
  const EmbeddedFile* f = findFile(files, name);
  if (!f) return notFound();
  return {200, contentTypeFor(name), f->data, "", ""};
}

}  // namespace vdh
