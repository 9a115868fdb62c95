#include "launcher/startup/startup.h"

#include "base/detached_thread.h"
#include "base/embedded_files.h"
#include "base/files.h"
#include "base/url.h"
#include "formats/launcher_data.h"
#include "formats/launcher_ini.h"
#include "launcher/bridge/bridge.h"
#include "launcher/client/client_folder.h"
#include "launcher/session/build_identity.h"
#include "launcher/session/data_folder.h"
#include "launcher/session/download_rule.h"
#include "launcher/session/launcher.h"
#include "launcher/session/launcher_data_store.h"
#include "launcher/session/logged_events.h"
#include "launcher/session/logged_http.h"
#include "launcher/session/page.h"
#include "launcher/session/settings_warnings.h"
#include "launcher/startup/embedded_page.h"
#include "launcher/update/self_update.h"
#include "ports/http_cap.h"
#include "ports/http_server.h"

namespace vdh {

namespace {

const char* const kStartFailure = "Não foi possível iniciar o launcher: ";
const char* const kNoWebView =
    "O launcher precisa do Microsoft Edge WebView2, que já vem no Windows 10 e 11.\n"
    "Se ele não abrir, instale o \"WebView2 Runtime\" no site da Microsoft.";

int fatal(Launcher& l, const std::string& message) {
  l.log().write("não iniciou: " + message);
  l.log().flush();
  l.platform().desktop.fatalMessage(message);
  return 1;
}

// Steps up to the loaded state: paths, settings, HTTP client, data folder, persisted data.
void prepare(Launcher& l) {
  Platform& p = l.platform();
  LauncherSetup& s = l.setup();
  if (!s.paths.exePath.empty()) removeReplacedBuild(s.paths.exePath, s.timings.replacedBuildGone);
  s.paths.dataDir = dataFolder(p, s.paths.exeDir);
  makeDirs(s.paths.dataDir);
  l.log().open(launcherLogFile(s.paths.dataDir));
  s.settings = readLauncherIni(launcherIniIn(s.paths.exeDir), s.settings);
  l.log().write(startLine(l));
  reportSettingsWarnings(s.settings.warnings, &l.log());
  l.setHttp(logFailedRequests(
      capBandwidth(p.createHttp(s.timings.httpClient()), capBytesPerSecond(s.settings)), l.log()));
  l.cache().load(hashCacheFile(s.paths.dataDir));
  loadDados(l.dados(), s.paths.dataDir);
  l.setClientDir(resolvedClient(s.settings, s.paths.exeDir, l.dados()));
  repairInterruptedSwaps(s.paths.exePath, p.launcherCopyName, l.clientDir());
}

// The file server lives as long as the process: it is never stopped or destroyed,
// since the process ends without waiting for its thread.
HttpServer* startFileServer(Platform& p, const std::string& policy, int& port, std::string& error) {
  HttpServer* server = p.createHttpServer().release();
  if (!server) return nullptr;
  auto bound = server->listen();
  if (!bound.ok()) {
    error = bound.error.text;
    delete server;
    return nullptr;
  }
  port = bound.value;
  runDetached([server, policy] {
    server->serve(pageHandler([policy](const std::string& path) {
      UiResponse r = routeUi(embeddedUi(), path);
      r.policy = policy;
      return r;
    }));
  });
  return server;
}

}  // namespace

int runLauncher(Platform& p) {
  // Background tasks keep plain references to the record until the process ends.
  auto& l = *new Launcher(p);
  LauncherPaths& paths = l.setup().paths;
  paths.exePath = p.exePath;
  paths.exeDir = paths.exePath.empty() ? "" : parentDir(paths.exePath);
  prepare(l);

  int port = 0;
  std::string error;
  if (!startFileServer(p, pagePolicy(urlOrigin(l.settings().server)), port, error)) {
    return fatal(l, kStartFailure + error);
  }
  std::string origin = "http://127.0.0.1:" + std::to_string(port);

  WindowOptions options;
  options.profileDir = webviewProfileFolder(l.paths().dataDir);
  options.allowedOrigin = origin;
  std::unique_ptr<WebView> window = p.createWebView(options);
  if (!window) return fatal(l, kNoWebView);

  // The window and its event sink are never torn down: tasks still running
  // when the loop ends (an install, the closing task, the file server) reach
  // them from other threads, and the mains end the process right after the
  // save below, with nothing left to wait for.
  WebView& view = *window.release();
  l.setPage(Page(&view, new LoggedEvents(new PageEvents(view), l.log())));
  view.setFixedSize(options.width, options.height);
  bindScriptFunctions(l, view);
  view.navigate(origin + "/index.html");
  view.run();

  l.flushes().drain();
  l.saveCache();
  l.log().write("fim: janela fechada");
  l.log().flush();
  return 0;
}

}  // namespace vdh
