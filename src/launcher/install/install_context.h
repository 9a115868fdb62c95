#pragma once
// What the install works with, out of the launcher record: what it reads, the
// services it changes, the update run it ends with and the page's state it
// announces. Built once by the bridge (tests: per call).

#include <functional>
#include <string>
#include <vector>

#include "base/json.h"
#include "formats/launcher_ini.h"
#include "launcher/session/answer_limits.h"
#include "launcher/session/client_dir.h"
#include "launcher/session/launcher_data_store.h"
#include "launcher/session/launcher_paths.h"
#include "launcher/session/page.h"
#include "launcher/session/timings.h"
#include "launcher/session/work_gate.h"
#include "launcher/update/update_context.h"
#include "ports/http.h"
#include "ports/platform.h"

namespace vdh {

class Launcher;

// What the page shows of the launcher (the answer to vdhInit), sent with
// onInstalled so that the page shows the new client; the bridge knows it.
using PageState = std::function<Json()>;

struct InstallContext {
  Platform& platform;  // the disk's free space, the shortcut, the folder picker, path rules
  const Settings& settings;
  const Timings& timings;
  const AnswerLimits& limits;
  const LauncherPaths& paths;
  const std::vector<std::string>& trustedKeys;
  HttpClient* http;  // null: no server can be reached
  const Page& page;
  WorkGate& work;
  Dados& dados;             // the install folder is kept in launcher.json
  ClientDir& clientDir;     // the installed client becomes the launcher's
  UpdateContext updateRun;  // the manifest's trust, and the run that ends an install
  PageState pageState;

  template <class... A>
  void emit(const std::string& name, A&&... args) const {
    page.emit(name, std::forward<A>(args)...);
  }
};

InstallContext installContextOf(Launcher& l, PageState pageState);

}  // namespace vdh
