#pragma once
// Every duration the launcher waits for, with the values players get. Tests
// shrink them so that retry, back-off and stall paths run in milliseconds.

#include <chrono>

#include "ports/http.h"

namespace vdh {

using std::chrono::milliseconds;

struct Timings {
  milliseconds connectTimeout{10000};         // shared HTTP client
  milliseconds responseHeaderTimeout{20000};  // shared HTTP client
  milliseconds manifestLimit{20000};          // "/api/launcher"
  milliseconds statusLimit{8000};             // "/api/status"
  milliseconds downloadRetryPause{2000};      // after each failed file download attempt
  milliseconds downloadStall{60000};          // file download under 1 KiB in this time
  milliseconds packageStall{60000};           // package chunk under 1 KiB in this time
  milliseconds downloadFloorWindow{120000};   // any download under its floor rate in this time
  milliseconds packageBackoffStep{4000};      // wait = step × consecutive failures
  milliseconds meterGate{250};                // least time between two progress events
  milliseconds downloadGate{100};     // update run, several files at once: between two onProgress
  milliseconds checkGate{50};         // least time between two onCheck events
  milliseconds meterSpeedMin{500};    // speed shown once the oldest sample is this old
  milliseconds meterWindow{8000};     // speed samples kept
  milliseconds closeAfterPlay{1500};  // launcher closes this long after the game started
  milliseconds replacedBuildGone{30000};  // a new build retries removing the one it replaced

  HttpClientSettings httpClient() const { return {connectTimeout, responseHeaderTimeout}; }
};

}  // namespace vdh
