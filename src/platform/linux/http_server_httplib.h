#pragma once
// The HTTP-server facility on Linux, over Debian's cpp-httplib.

#include <memory>

#include "ports/http_server.h"

namespace vdh {

std::unique_ptr<HttpServer> newHttplibServer();

}  // namespace vdh
