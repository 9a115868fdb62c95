#include "ports/page_bridge.h"

#include "base/json.h"

namespace vdh {

std::string pageBridgeScript(std::string_view post) {
  std::string script;
  for (const auto& f : pageBridgeFiles()) {
    if (f.path == "bridge.js") script = std::string(f.data);
  }
  const std::string_view mark = "__VDH_POST__";
  // The last occurrence is the call site; the comment at the top names it too.
  size_t at = script.rfind(mark);
  if (at != std::string::npos) script.replace(at, mark.size(), post);
  return script;
}

std::string pageBindingScript(const std::string& name) {
  const std::string quoted = Json(name).dump();
  return "window[" + quoted + "] = function () { return window.__vdh.call(" + quoted +
         ", Array.prototype.slice.call(arguments)); };";
}

std::string unknownFunctionText(const std::string& name) {
  return "função desconhecida: " + name;
}

}  // namespace vdh
