#pragma once
// Files compiled into the executable, and the routing of a loopback file server
// over them: which status, content type, body and redirect answer a request
// path. Pure: the files come from a table (the compiled-in page, or a test's
// own), and the listener that carries the answers is a port.
//
// Rules: "/" and any path ending in "/" serve that folder's "index.html"; a
// path ending in "/index.html" is answered with 301 to "./" (the folder's own
// address); a name missing from the table is 404. Paths arrive URL-decoded.

#include <string>
#include <string_view>
#include <vector>

namespace vdh {

struct EmbeddedFile {
  std::string_view path;  // "/"-separated, relative to the folder: "index.html", "img/a.png"
  std::string_view data;
};
using EmbeddedFiles = std::vector<EmbeddedFile>;

struct UiResponse {
  int status = 200;
  std::string contentType;
  std::string_view body;  // points into the table or at a static text
  std::string location;   // set for 301
};

// By extension, compared without case; unknown kinds are "application/octet-stream".
std::string contentTypeFor(std::string_view path);

// Answers a GET (or HEAD) of `urlPath` from `files`.
UiResponse routeUi(const EmbeddedFiles& files, std::string_view urlPath);

}  // namespace vdh
