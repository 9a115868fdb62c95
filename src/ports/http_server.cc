/*
 * Reads headers and query parameters out of a received request, and turns a function from path to
 * page into a server handler. The lookups stop at the first match, so a repeated header or
 * parameter yields its earliest value. The handler asks the route only for GET and HEAD and copies
 * its answer into a reply.
 */
#include "ports/http_server.h"

#include "base/url.h"

namespace vdh {

std::optional<std::string> ServerRequest::findHeader(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (n == name) return v;
  }
  return std::nullopt;
}

std::string ServerRequest::header(std::string_view name) const {
  return findHeader(name).value_or("");
}

std::string ServerRequest::queryParam(std::string_view name) const {
  const size_t q = target.find('?');
  if (q == std::string::npos) return "";
  std::string_view query(target);
  query.remove_prefix(q + 1);
  while (!query.empty()) {
    // Pairs are split before decoding, so an encoded & or = stays inside its name or value: in
    // ?a=1%262&b=3, a is "1&2" and b is "3".
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const size_t eq = pair.find('=');
    if (percentDecoded(pair.substr(0, eq)) == name) {
      return eq == std::string_view::npos ? "" : percentDecoded(pair.substr(eq + 1));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return "";
}

HttpServer::Handler pageHandler(std::function<UiResponse(const std::string& path)> route) {
  return [route = std::move(route)](const ServerRequest& req) {
    ServerReply reply;
    if (req.method != "GET" && req.method != "HEAD") {
      reply.status = 405;
      return reply;
    }
    const UiResponse r = route(req.path);
    reply.status = r.status;
    if (!r.contentType.empty()) reply.headers.emplace_back("Content-Type", r.contentType);
    if (!r.location.empty()) reply.headers.emplace_back("Location", r.location);
    if (!r.policy.empty()) reply.headers.emplace_back("Content-Security-Policy", r.policy);
    reply.body = std::string(r.body);
    return reply;
  };
}

}  // namespace vdh
