#include "platform/http.h"

namespace vdh {

// Placeholder until the libcurl client lands.
std::unique_ptr<HttpClient> newHttpClient(const HttpClientSettings&) {
  return nullptr;
}

}  // namespace vdh
