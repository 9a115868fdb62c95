#pragma once
// What the update run works with, out of the launcher record: what it reads
// and the services it changes. Built once by the bridge (tests: per call).

#include <string>
#include <vector>

#include "formats/launcher_ini.h"
#include "launcher/session/answer_limits.h"
#include "launcher/session/client_dir.h"
#include "launcher/session/client_verification.h"
#include "launcher/session/flush_behind.h"
#include "launcher/session/hash_cache.h"
#include "launcher/session/launcher_data_store.h"
#include "launcher/session/launcher_log.h"
#include "launcher/session/launcher_paths.h"
#include "launcher/session/page.h"
#include "launcher/session/timings.h"
#include "launcher/session/work_gate.h"
#include "ports/http.h"
#include "ports/platform.h"

namespace vdh {

class Launcher;

struct UpdateContext {
  Platform& platform;  // the clock, the new build's start, hashing, signatures
  const Settings& settings;
  const Timings& timings;
  const AnswerLimits& limits;
  const LauncherPaths& paths;
  const std::vector<std::string>& trustedKeys;
  HttpClient* http;  // null: no server can be reached
  const Page& page;
  const ClientDir& clientDir;
  const Dados& dados;  // the install folder the offer suggests
  WorkGate& work;
  ClientVerification& verification;
  HashCache& cache;
  FlushBehind& flushes;
  LauncherLog& log;  // each replaced file

  template <class... A>
  void emit(const std::string& name, A&&... args) const {
    page.emit(name, std::forward<A>(args)...);
  }
  // The hash cache into the data folder.
  void saveCache() const;
};

UpdateContext updateContextOf(Launcher& l);

}  // namespace vdh
