/*
 * Joins the page and the program: calls from the page are bound by name, and events go back as
 * script text that is evaluated through the view's dispatch.
 */
#include "core/bridge.h"

#include "core/launcher.h"

namespace vdh {

// Placeholder until the call contract lands: every function answers with a rejection.
void bindScriptFunctions(Launcher&, WebView& w) {
  for (const char* name : {"vdhInit", "vdhUpdate", "vdhPlay", "vdhOpen", "vdhStatus", "vdhIdioma",
                           "vdhInstalar", "vdhCancelar", "vdhEscolherPasta"}) {
    std::string fn = name;
    w.bind(fn, [&w, fn](const std::string& seq, const std::string&) {
      w.resolve(seq, false, Json(fn + " ainda não está disponível").dump());
    });
  }
}

// The guard makes an event do nothing while the page has not defined the function. Arguments 1 and
// 2 for "f" give "window.f && window.f(1,2)".
std::string PageEvents::script(const std::string& name, const Json& args) {
  std::string joined;
  for (const auto& a : args) {
    if (!joined.empty()) joined += ',';
    joined += a.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  return "window." + name + " && window." + name + "(" + joined + ")";
}

void PageEvents::emit(const std::string& name, const Json& args) {
  std::string js = script(name, args);
  w_.dispatch([this, js] { w_.eval(js); });
}

}  // namespace vdh
