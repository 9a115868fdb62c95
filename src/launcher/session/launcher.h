#pragma once
// The running launcher: the facilities, launcher.ini's settings, the process's
// own paths, the shared services (HTTP client, hash cache, launcher data), the
// work gate and the page. Created first in start-up and alive until the process
// ends, so background tasks hold plain references to it.

#include <memory>
#include <mutex>
#include <string>

#include "formats/launcher_ini.h"
#include "launcher/session/answer_limits.h"
#include "launcher/session/client_verification.h"
#include "launcher/session/flush_behind.h"
#include "launcher/session/hash_cache.h"
#include "launcher/session/launcher_data_store.h"
#include "launcher/session/timings.h"
#include "launcher/session/trusted_keys.h"
#include "launcher/session/work_gate.h"
#include "ports/event_sink.h"
#include "ports/platform.h"

namespace vdh {

// The built-in server origin; launcher.ini's "servidor" overrides it.
#ifndef VDH_DEFAULT_SERVER
#define VDH_DEFAULT_SERVER "https://q4vordhelm.com.br"
#endif

struct Launcher {
  explicit Launcher(Platform& p) : platform(p) { settings.server = VDH_DEFAULT_SERVER; }

  Platform& platform;
  Timings timings;
  AnswerLimits limits;
  Settings settings;
  WebView* w = nullptr;
  EventSink* events = nullptr;  // where page events go

  std::string exePath;
  std::string exeDir;
  std::string dataDir;
  // Release keys: with any, only a manifest one of them signed is acted on.
  std::vector<std::string> trustedKeys = builtInTrustedKeys();

  WorkGate work;
  ClientVerification verification;
  HashCache cache;
  // After cache and dataDir, which it uses until it stops.
  FlushBehind flushes{cache, [this] { saveCache(); }};
  std::unique_ptr<HttpClient> http;
  Dados dados;

  // Into the data folder, once there is one.
  void saveCache();

  // The install task replaces clientDir while other threads read it.
  std::string clientDir() const;
  void setClientDir(std::string dir);

  template <class... A>
  void emit(const std::string& name, A&&... args) {
    if (events) emitEvent(*events, name, std::forward<A>(args)...);
  }

 private:
  mutable std::mutex clientDirMu_;
  std::string clientDir_;
};

// Reads launcher.ini at `path` into the launcher's settings and reports the
// values it refused.
void readIni(Launcher& l, const std::string& path);

}  // namespace vdh
