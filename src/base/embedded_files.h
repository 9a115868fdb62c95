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

// The Content-Security-Policy of every answer of a loopback page server: the
// page loads from its own origin and nothing else, so that no third party
// learns of a start and an offline player sees the same page; its requests
// elsewhere may go to `serverOrigin` only. Script and style are inline. An
// origin that is not plain http(s) is left out.
std::string pagePolicy(std::string_view serverOrigin);

struct UiResponse {
  int status = 200;
  std::string contentType;
  std::string_view body;  // points into the table or at a static text
  std::string location;   // set for 301
  std::string policy;     // the Content-Security-Policy header, none when empty
};

// By extension, compared without case; unknown kinds are "application/octet-stream".
std::string contentTypeFor(std::string_view path);

// Answers a GET (or HEAD) of `urlPath` from `files`.
UiResponse routeUi(const EmbeddedFiles& files, std::string_view urlPath);

}  // namespace vdh
