#pragma once
// The Linux build's HTTP client, over libcurl; the bundle's createHttp makes it.

#include <memory>

#include "ports/http.h"

namespace vdh {

// A client with the launcher's settings (proxy from the environment only,
// HTTP/1.1, no cookies, redirects followed).
std::unique_ptr<HttpClient> newHttpClient(const HttpClientSettings& settings);

}  // namespace vdh
