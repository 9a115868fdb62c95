// One GET to a server on 127.0.0.1 over httplib's client, which follows no
// redirect.
#include <httplib.h>

#include "platform/web/web_host_os.h"

namespace vdh {

std::optional<FetchedPage> loopbackGet(int port, const std::string& target) {
  httplib::Client client("127.0.0.1", port);
  auto r = client.Get(target.c_str());
  if (!r) return std::nullopt;
  FetchedPage page;
  page.status = r->status;
  page.contentType = r->get_header_value("Content-Type");
  page.location = r->get_header_value("Location");
  page.policy = r->get_header_value("Content-Security-Policy");
  page.body = std::move(r->body);
  return page;
}

}  // namespace vdh
