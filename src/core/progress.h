#pragma once
// Progress of one install phase, raised as onInstall at a bounded rate with a
// speed averaged over the last seconds; the cancellable block copy that feeds
// it; and the size text of the installer's messages.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "core/cancel.h"
#include "core/error.h"

namespace vdh {

struct Launcher;

class Progresso {
 public:
  Progresso(Launcher& l, std::string fase, int64_t total, int64_t feito = 0);
  Progresso(const Progresso&) = delete;
  Progresso& operator=(const Progresso&) = delete;
  void add(int64_t n);
  int64_t feito = 0;  // callers lower it directly when a download restarts from zero
  int64_t total = 0;

 private:
  struct Amostra {
    std::chrono::steady_clock::time_point t;
    int64_t n;
  };
  Launcher& l_;
  std::string fase_;
  // The first event must go out whatever the clock reads, so "never sent" is
  // kept apart from the time itself (a test clock may start at zero).
  bool enviou_ = false;
  std::chrono::steady_clock::time_point ultimoEnvio_{};
  std::deque<Amostra> amostras_;
};

// A source of bytes: returns how many were read into buf (0 at the end), or an error.
// Data and the end may come together: `end` is set when no more data follows.
struct ReadResult {
  size_t n = 0;
  bool end = false;
  Error error;
};
using Reader = std::function<ReadResult(char* buf, size_t cap)>;
using Writer = std::function<Error(const char* data, size_t n)>;

struct CopyResult {
  int64_t copied = 0;
  Error error;
};
CopyResult copyCtx(const CancelPtr& ctx, const Writer& dst, const Reader& src,
                   const std::function<void(int64_t)>& progress);

std::string gb(int64_t n);

}  // namespace vdh
