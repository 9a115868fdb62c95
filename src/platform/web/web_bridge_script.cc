#include "platform/web/web_bridge_script.h"

#include "base/text.h"
#include "ports/page_bridge.h"

namespace vdh {

namespace {

// The token travels in the page's own address, so the page must have been
// opened through the address the host printed. Calls go out as POSTs; their
// answers come back as script on the event stream, which settles them.
constexpr const char* kTransport = R"JS((function () {
  var query = "?t=" + encodeURIComponent(new URLSearchParams(location.search).get("t") || "");
  window.__SETTLE__ = function (seq, ok, value) { window.__vdh.settle(seq, ok, value); };
  var events = new EventSource("__EVENTS__" + query);
  events.onmessage = function (e) { (0, eval)(JSON.parse(e.data)); };
  window.__vdhPost = function (text, fail) {
    var m = JSON.parse(text);
    fetch("__CALL__" + query, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ seq: m.id, name: m.method, args: m.params })
    }).then(function (r) { if (!r.ok) fail("HTTP " + r.status); },
            function (err) { fail(String(err)); });
  };
})();)JS";

void replaceOnce(std::string& s, const std::string& from, const std::string& to) {
  auto at = s.find(from);
  if (at != std::string::npos) s.replace(at, from.size(), to);
}

// End of the first tag `<name` (followed by '>' or a space), or npos.
size_t afterTag(const std::string& lowerHtml, const std::string& name) {
  size_t at = 0;
  while ((at = lowerHtml.find("<" + name, at)) != std::string::npos) {
    char next = at + name.size() + 1 < lowerHtml.size() ? lowerHtml[at + name.size() + 1] : '\0';
    if (next == '>' || std::isspace(static_cast<unsigned char>(next))) {
      size_t close = lowerHtml.find('>', at);
      return close == std::string::npos ? std::string::npos : close + 1;
    }
    at += name.size() + 1;
  }
  return std::string::npos;
}

}  // namespace

std::string bridgeScript(const std::vector<std::string>& functionNames) {
  std::string js = kTransport;
  replaceOnce(js, "__SETTLE__", kSettleFunction);
  replaceOnce(js, "__EVENTS__", kBridgeEventsPath);
  replaceOnce(js, "__CALL__", kBridgeCallPath);
  js += pageBridgeScript("window.__vdhPost");
  for (const auto& name : functionNames) js += pageBindingScript(name);
  return js;
}

std::string injectScript(const std::string& html, const std::string& script) {
  std::string tag = "<script>" + script + "</script>";
  // lowerText keeps every character's byte length, so offsets hold in `html`.
  std::string l = lowerText(html);
  for (const char* name : {"head", "html", "!doctype"}) {
    size_t at = afterTag(l, name);
    if (at != std::string::npos) return html.substr(0, at) + tag + html.substr(at);
  }
  return tag + html;
}

}  // namespace vdh
