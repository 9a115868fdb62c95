#pragma once
// The one record of the running process: paths, settings of launcher.ini, the
// shared HTTP client, the hash cache, the persisted data and the busy state.
// Created first in start-up and alive until the process ends, so background
// tasks hold plain references to it.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/answer_limits.h"
#include "core/dados.h"
#include "core/events.h"
#include "core/hash_cache.h"
#include "core/timings.h"
#include "platform/platform.h"

namespace vdh {

// The built-in server origin; launcher.ini's "servidor" overrides it.
#ifndef VDH_DEFAULT_SERVER
#define VDH_DEFAULT_SERVER "https://q4vordhelm.com.br"
#endif

struct Launcher {
  explicit Launcher(Platform& p) : platform(p) {}

  Platform& platform;
  Timings timings;
  AnswerLimits limits;
  WebView* w = nullptr;
  EventSink* events = nullptr;  // where page events go

  std::string exePath;
  std::string exeDir;
  std::string server = VDH_DEFAULT_SERVER;
  std::string dataDir;

  // The busy state: at most one update run or install at a time.
  std::mutex busy;
  bool working = false;
  std::function<void()> cancel;

  HashCache cache;
  std::unique_ptr<HttpClient> http;

  std::string sysDir = "system";
  std::string iniClient;
  bool telas = true;
  std::string telasPasta = "system/vdhtelas";
  std::string telasArquivo = "SysTextures/VDHTelas.utx";
  std::string instalarEm;

  Dados dados;

  // The install task replaces clientDir while other threads read it.
  std::string clientDir() const;
  void setClientDir(std::string dir);

  // Test-and-set of `working`; false when something is already at work.
  bool tryBeginWork(std::function<void()> cancelFn = {});
  void endWork();
  bool isWorking();

  template <class... A>
  void emit(const std::string& name, A&&... args) {
    if (events) emitEvent(*events, name, std::forward<A>(args)...);
  }

 private:
  mutable std::mutex clientDirMu_;
  std::string clientDir_;
};

}  // namespace vdh
