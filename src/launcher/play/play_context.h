#pragma once
// What Play works with, out of the launcher record: what it reads and the
// services it changes. Built once by the bridge (tests: per call).

#include "formats/launcher_ini.h"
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
#include "ports/platform.h"

namespace vdh {

class Launcher;

struct PlayContext {
  Platform& platform;  // the game's start, the clock, the launcher's copy name
  const Settings& settings;
  const Timings& timings;
  const LauncherPaths& paths;
  const Page& page;
  const ClientDir& clientDir;
  const Dados& dados;  // the chosen language
  const WorkGate& work;
  const ClientVerification& verification;
  HashCache& cache;      // language packs record the files they replaced
  FlushBehind& flushes;  // drained before the game starts
  LauncherLog& log;      // the game's command line

  // The hash cache into the data folder.
  void saveCache() const;
};

PlayContext playContextOf(Launcher& l);

}  // namespace vdh
