#include "launcher/bridge/bridge.h"

#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "base/detached_thread.h"
#include "base/json_depth.h"
#include "base/path_rules.h"
#include "base/text.h"
#include "base/url.h"
#include "formats/launcher_data.h"
#include "launcher/bridge/diagnostic_report.h"
#include "launcher/bridge/settings_page.h"
#include "launcher/client/client_folder.h"
#include "launcher/install/install_context.h"
#include "launcher/install/install_task.h"
#include "launcher/play/language_packs.h"
#include "launcher/play/play.h"
#include "launcher/play/play_context.h"
#include "launcher/session/launcher.h"
#include "launcher/session/server_get.h"
#include "launcher/update/manifest_trust.h"
#include "launcher/update/update_context.h"
#include "launcher/update/update_run.h"
#include "ports/page_bridge.h"

namespace vdh {

namespace {

enum class ArgType { Boolean, String };

// What a native function hands back: a promise resolved with `value`, or
// rejected with it.
struct Answer {
  bool ok = true;
  Json value;  // null unless the function gives a value
};

Answer nothing() {
  return {};
}
Answer value(Json v) {
  return {true, std::move(v)};
}
Answer outcome(const Error& e) {
  if (e.failed()) return {false, Json(e.text)};
  return {};
}

using Args = std::vector<Json>;

// A function that answers with a refusal's text ("" when it went ahead) has it logged too.
std::string logRefusal(const Launcher& l, const std::string& what, std::string refusal) {
  if (!refusal.empty()) l.log().write(what + " recusado: " + refusal);
  return refusal;
}

// What the script functions work with: the record for the bridge's own
// answers and each feature's share of it.
struct Features {
  Launcher& l;
  UpdateContext update;
  InstallContext install;
  PlayContext play;
};

struct ScriptFunction {
  const char* name;
  std::vector<ArgType> params;
  std::function<Answer(Features&, const Args&)> call;
  // Waits on the network: runs on a thread of its own so that a slow or
  // hostile server never holds the window's thread.
  bool offUiThread = false;
};

const std::vector<ScriptFunction>& scriptFunctions() {
  using T = ArgType;
  static const std::vector<ScriptFunction> fns = {
      {"vdhInit", {}, [](Features& f, const Args&) { return value(jsInit(f.l)); }},
      {"vdhUpdate",
       {T::Boolean},
       [](Features& f, const Args& a) {
         startUpdate(f.update, a[0].get<bool>());
         return nothing();
       }},
      {"vdhPlay",
       {},
       [](Features& f, const Args&) { return value(logRefusal(f.l, "jogar", play(f.play))); }},
      {"vdhOpen",
       {T::String},
       [](Features& f, const Args& a) {
         return outcome(openURL(f.l.platform().desktop, a[0].get<std::string>()));
       }},
      {"vdhStatus", {}, [](Features& f, const Args&) { return value(status(f.l)); }, true},
      {"vdhIdioma",
       {T::String},
       [](Features& f, const Args& a) {
         return value(setIdioma(f.l.dados(), f.l.paths().dataDir, a[0].get<std::string>()));
       }},
      {"vdhInstalar",
       {T::String},
       [](Features& f, const Args& a) {
         return value(
             logRefusal(f.l, "instalar", instalarBotao(f.install, a[0].get<std::string>())));
       }},
      {"vdhCancelar",
       {},
       [](Features& f, const Args&) {
         cancelarInstalacao(f.l.work());
         return nothing();
       }},
      {"vdhEscolherPasta",
       {},
       [](Features& f, const Args&) {
         escolherPasta(f.l.platform(), f.l.page());
         return nothing();
       }},
      // Reads the end of the log, which waits for the log's writer.
      {"vdhDiagnostico",
       {},
       [](Features& f, const Args&) { return value(diagnosticReport(f.l)); },
       true},
      {"vdhConfig", {}, [](Features& f, const Args&) { return value(settingsForPage(f.l)); }},
      {"vdhSalvarConfig",
       {T::String, T::String},
       [](Features& f, const Args& a) {
         return value(saveSettingsFromPage(f.l, a[0].get<std::string>(), a[1].get<std::string>()));
       }},
      {"vdhAbrirPasta", {}, [](Features& f, const Args&) { return value(openGameFolder(f.l)); }},
  };
  return fns;
}

// A JSON null stands for the type's zero value, as the page's callers expect.
bool decodeArg(ArgType type, const Json& in, Json& out) {
  if (type == ArgType::Boolean) {
    if (in.is_null())
      out = false;
    else if (in.is_boolean())
      out = in;
    else
      return false;
  } else {
    if (in.is_null())
      out = "";
    else if (in.is_string())
      out = in;
    else
      return false;
  }
  return true;
}

// The arguments as the function declares them, or a rejection text.
std::optional<Args> decodeArgs(const ScriptFunction& fn, const std::string& argsJson,
                               std::string& why) {
  Json parsed = jsonNestingWithin(argsJson) ? Json::parse(argsJson, nullptr, false) : Json();
  if (!parsed.is_array()) {
    why = std::string(fn.name) + ": argumentos inválidos";
    return std::nullopt;
  }
  if (parsed.size() != fn.params.size()) {
    why = std::string(fn.name) + ": esperava " + std::to_string(fn.params.size()) +
          " argumento(s), recebeu " + std::to_string(parsed.size());
    return std::nullopt;
  }
  Args args(parsed.size());
  for (size_t i = 0; i < parsed.size(); ++i) {
    if (!decodeArg(fn.params[i], parsed[i], args[i])) {
      why = std::string(fn.name) + ": argumento " + std::to_string(i + 1) + " deveria ser " +
            (fn.params[i] == ArgType::Boolean ? "boolean" : "string");
      return std::nullopt;
    }
  }
  return args;
}

// Line and paragraph separators are legal inside JSON strings and, since
// ES2019, inside script strings too; escaping them keeps every answer and
// event valid script for any engine that evaluates it.
std::string encode(const Json& v) {
  std::string out = v.dump(-1, ' ', false, Json::error_handler_t::replace);
  out = replaceAll(std::move(out), "\u2028", "\\u2028");
  return replaceAll(std::move(out), "\u2029", "\\u2029");
}

Json unreachable() {
  return Json{{"reachable", false}};
}

// The first JSON value of the body; what follows it is ignored.
Json firstValue(const std::string& body) {
  if (!jsonNestingWithin(body)) return Json();
  std::istringstream in(body);
  Json v;
  try {
    in >> v;
  } catch (const Json::exception&) {
    return Json();
  }
  return v;
}

}  // namespace

std::optional<std::vector<Json>> decodeCall(const std::string& name, const std::string& argsJson,
                                            std::string& why) {
  for (const auto& fn : scriptFunctions()) {
    if (name == fn.name) return decodeArgs(fn, argsJson, why);
  }
  why = unknownFunctionText(name);
  return std::nullopt;
}

void bindScriptFunctions(Launcher& l, WebView& w) {
  // Shared by the bound functions, so that it goes with the last of them.
  auto features = std::shared_ptr<Features>(new Features{
      l, updateContextOf(l), installContextOf(l, [&l] { return jsInit(l); }), playContextOf(l)});
  for (const auto& fn : scriptFunctions()) {
    w.bind(fn.name, [features, &w, &fn](const std::string& seq, const std::string& argsJson) {
      std::string why;
      auto args = decodeArgs(fn, argsJson, why);
      if (!args) {
        w.resolve(seq, false, encode(Json(why)));
        return;
      }
      auto answer = [features, &w, &fn, seq, args = std::move(*args)] {
        Answer a = fn.call(*features, args);
        w.resolve(seq, a.ok, encode(a.value));
      };
      if (fn.offUiThread) {
        runDetached(std::move(answer));
      } else {
        answer();
      }
    });
  }
}

std::string PageEvents::script(const std::string& name, const Json& args) {
  std::string joined;
  for (const auto& a : args) {
    if (!joined.empty()) joined += ',';
    joined += encode(a);
  }
  return "window." + name + " && window." + name + "(" + joined + ")";
}

void PageEvents::emit(const std::string& name, const Json& args) {
  std::string js = script(name, args);
  WebView* w = &w_;
  w_.dispatch([w, js] { w->eval(js); });
}

Json jsInit(const Launcher& l) {
  const Settings& s = l.settings();
  return Json{
      {"server", s.server},
      {"clientOk", temClient(s, l.clientDir())},
      {"client", l.clientDir()},
      {"oldClient", temClientAntigo(s, l.paths().exeDir)},
      {"instalarEm", pastaSugerida(s, l.platform(), l.paths().exeDir, l.dados())},
      {"idiomas", idiomasDisponiveis(s, l.clientDir())},
      {"idioma", idioma(l.dados())},
      // Without release keys the page marks the build and still reads the
      // links of "/api/config", which no signature covers.
      {"signedReleases", signedReleases(l.trustedKeys())},
  };
}

Json status(const Launcher& l) {
  if (!l.http()) return unreachable();
  auto r = httpGet(*l.http(), l.settings().server + "/api/status", l.timings().statusLimit,
                   l.limits().statusBytes);
  if (!r.ok()) return unreachable();
  Json v = firstValue(r.value.data);
  if (!v.is_object()) return unreachable();
  v["reachable"] = true;
  return v;
}

Error openURL(Desktop& desktop, const std::string& address) {
  if (!isWebAddress(address, WebAddressRule::ExactScheme)) {
    return Error::plain("link inválido");
  }
  std::string failure = desktop.openUrl(address);
  if (!failure.empty()) return Error::plain(failure);
  return {};
}

}  // namespace vdh
