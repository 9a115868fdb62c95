#pragma once
// The HTTP-server facility on Windows: a small HTTP/1.1 server over Winsock,
// since Debian's cpp-httplib is built for Linux only.

#include <memory>

#include "ports/http_server.h"

namespace vdh::win {

std::unique_ptr<HttpServer> newWinsockHttpServer();

}  // namespace vdh::win
