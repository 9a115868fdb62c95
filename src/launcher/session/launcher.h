#pragma once
// The running launcher: the facilities, what start-up settled (launcher.ini's
// settings, the durations, the process's own paths, the release keys), the
// shared services (HTTP client, hash cache, launcher data, work gate, client
// folder) and the page. Created first in start-up and alive until the process
// ends, so background tasks hold plain references to it. Start-up and the
// bridge hold the whole record; each feature gets what it works with.

#include <memory>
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
#include "launcher/session/trusted_keys.h"
#include "launcher/session/work_gate.h"
#include "ports/http.h"
#include "ports/platform.h"

namespace vdh {

// The built-in server origin; launcher.ini's "servidor" overrides it.
#ifndef VDH_DEFAULT_SERVER
#define VDH_DEFAULT_SERVER "https://q4vordhelm.com.br"
#endif

// What start-up settles before the page can call anything; no feature changes it.
struct LauncherSetup {
  LauncherSetup() { settings.server = VDH_DEFAULT_SERVER; }

  Timings timings;
  AnswerLimits limits;
  Settings settings;
  LauncherPaths paths;
  // Release keys: with any, only a manifest one of them signed is acted on.
  std::vector<std::string> trustedKeys = builtInTrustedKeys();
};

class Launcher {
 public:
  explicit Launcher(Platform& p);
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  // Filled by start-up (and by tests) before any feature runs; read only after.
  LauncherSetup& setup() { return setup_; }
  void setHttp(std::unique_ptr<HttpClient> http) { http_ = std::move(http); }
  void setPage(Page page) { page_ = page; }

  Platform& platform() const { return platform_; }
  const Timings& timings() const { return setup_.timings; }
  const AnswerLimits& limits() const { return setup_.limits; }
  const Settings& settings() const { return setup_.settings; }
  const LauncherPaths& paths() const { return setup_.paths; }
  const std::vector<std::string>& trustedKeys() const { return setup_.trustedKeys; }
  HttpClient* http() const { return http_.get(); }  // null before start-up made it
  const Page& page() const { return page_; }

  // The shared services, each safe from any thread.
  WorkGate& work() { return work_; }
  const WorkGate& work() const { return work_; }
  ClientVerification& verification() { return verification_; }
  const ClientVerification& verification() const { return verification_; }
  HashCache& cache() { return cache_; }
  const HashCache& cache() const { return cache_; }
  FlushBehind& flushes() { return flushes_; }
  Dados& dados() { return dados_; }
  const Dados& dados() const { return dados_; }
  ClientDir& client() { return client_; }
  const ClientDir& client() const { return client_; }
  LauncherLog& log() const { return log_; }

  std::string clientDir() const { return client_.get(); }
  void setClientDir(std::string dir) { client_.set(std::move(dir)); }
  // Into the data folder, once there is one.
  void saveCache();

 private:
  Platform& platform_;
  LauncherSetup setup_;
  // Before http_, whose logging of failed requests writes to it until it goes.
  mutable LauncherLog log_;
  std::unique_ptr<HttpClient> http_;
  Page page_;
  WorkGate work_;
  ClientVerification verification_;
  HashCache cache_;
  // After cache_ and setup_, which it uses until it stops.
  FlushBehind flushes_{cache_, [this] { saveCache(); }};
  Dados dados_;
  ClientDir client_;
};

// Saves `cache` into the data folder `dataDir`; nowhere while there is none ("").
void saveCache(HashCache& cache, const std::string& dataDir);

// Reads launcher.ini at `path` over `base` and reports the values it refused
// (into `log` too, when given).
Settings readIni(const std::string& path, const Settings& base, LauncherLog* log = nullptr);

}  // namespace vdh
