#pragma once
// One GET to a server on 127.0.0.1, read to the end of the connection: how the
// browser-served host reaches the launcher's own page server.

#include <optional>
#include <string>

namespace vdh::win {

struct FetchedPage {
  int status = 0;
  std::string contentType;
  std::string location;
  std::string policy;  // Content-Security-Policy
  std::string body;
};

// nullopt when the server cannot be reached or its answer cannot be read.
std::optional<FetchedPage> loopbackGet(int port, const std::string& target);

}  // namespace vdh::win
