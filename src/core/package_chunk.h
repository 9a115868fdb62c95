#pragma once
// One ranged request of the package download: appends what arrives to the
// partial file, feeding the digest and the meter.

#include <cstdint>
#include <string>

#include "core/cancel.h"
#include "core/error.h"
#include "core/progress.h"
#include "platform/sha256.h"

namespace vdh {

struct Launcher;

struct Trecho {
  std::string url;
  std::string partial;  // the partial file
  int64_t size = 0;     // the package size S
  Sha256* digest = nullptr;
  Progresso* meter = nullptr;
};

struct TrechoResult {
  int64_t written = 0;  // bytes this chunk wrote
  Error error;          // Fatal kind: no retry can mend it
};

// `held` is the length of the partial file; the chunk advances it as it writes.
TrechoResult baixarTrecho(Launcher& l, const CancelPtr& ctx, const Trecho& t, int64_t& held);

// True when `url` can be requested at all: an http(s) scheme and a host.
bool urlUtilizavel(const std::string& url);

}  // namespace vdh
