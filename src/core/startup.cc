#include "core/startup.h"

#include <thread>

#include "core/bridge.h"
#include "core/config.h"
#include "core/dados.h"
#include "core/fs_util.h"
#include "core/launcher.h"
#include "core/ui_server.h"
#include "core/url_origin.h"
#include "platform/loopback_server.h"

namespace vdh {

namespace {

const char* const kStartFailure = "Não foi possível iniciar o launcher: ";
const char* const kNoWebView =
    "O launcher precisa do Microsoft Edge WebView2, que já vem no Windows 10 e 11.\n"
    "Se ele não abrir, instale o \"WebView2 Runtime\" no site da Microsoft.";

int fatal(Platform& p, const std::string& message) {
  if (p.desktop) p.desktop->fatalMessage(message);
  return 1;
}

std::string dataFolder(const Platform& p, const std::string& exeDir) {
  std::string root = (p.dataRoot && p.env) ? p.dataRoot(*p.env) : "";
  if (root.empty()) root = exeDir;
  return joinPath(root, "Q4Vordhelm");
}

std::string cacheFile(const Launcher& l) {
  return joinPath(l.dataDir, "arquivos.json");
}

// Steps up to the loaded state: paths, settings, HTTP client, data folder, persisted data.
void prepare(Launcher& l) {
  if (!l.exePath.empty()) removeFile(l.exePath + ".old");
  readIni(l, joinPath(l.exeDir, "launcher.ini"));
  if (l.platform.createHttp) {
    l.http = l.platform.createHttp({l.timings.connectTimeout, l.timings.responseHeaderTimeout});
  }
  l.dataDir = dataFolder(l.platform, l.exeDir);
  makeDirs(l.dataDir);
  l.cache.load(cacheFile(l));
  loadDados(l);
  resolveClient(l);
}

// The file server lives as long as the process: it is never stopped or destroyed,
// since the process ends without waiting for its thread.
LoopbackServer* startFileServer(const std::string& policy, int& port, std::string& error) {
  auto* server = new LoopbackServer();
  auto bound = server->listen();
  if (!bound.ok()) {
    error = bound.error.text;
    delete server;
    return nullptr;
  }
  port = bound.value;
  std::thread([server, policy] {
    server->serve([policy](const std::string& path) {
      UiResponse r = routeUi(embeddedUi(), path);
      r.policy = policy;
      return r;
    });
  }).detach();
  return server;
}

}  // namespace

int runLauncher(Platform& p) {
  // Background tasks keep plain references to the record until the process ends.
  auto& l = *new Launcher(p);
  l.exePath = p.exePath;
  l.exeDir = l.exePath.empty() ? "" : parentDir(l.exePath);
  prepare(l);

  int port = 0;
  std::string error;
  if (!startFileServer(pagePolicy(urlOrigin(l.server)), port, error)) {
    return fatal(p, kStartFailure + error);
  }
  std::string origin = "http://127.0.0.1:" + std::to_string(port);

  WindowOptions options;
  options.profileDir = joinPath(l.dataDir, "webview");
  options.allowedOrigin = origin;
  std::unique_ptr<WebView> window = p.createWebView ? p.createWebView(options) : nullptr;
  if (!window) return fatal(p, kNoWebView);

  l.w = window.get();
  // Alive until the process ends, like the record: see the end of this function.
  l.events = new PageEvents(*window);
  window->setFixedSize(options.width, options.height);
  bindScriptFunctions(l, *window);
  window->navigate(origin + "/index.html");
  window->run();

  l.cache.save(cacheFile(l));
  // An update run, an install or a status request may still be at work and
  // emit or answer into the window until the process ends, which the caller
  // does at once without waiting for them. Taking the window or the event
  // sink from under them would make the launcher crash on its way out, so
  // both stay in place.
  static_cast<void>(window.release());
  return 0;
}

}  // namespace vdh
