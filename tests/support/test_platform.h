#pragma once
// A complete facility bundle for tests. Each facility a test does not hand in
// is an inert one that behaves like a machine without it: no desktop shell (no
// picker, browser, shortcut or free-space answer), no program starts, an empty
// environment and the system clock. SHA-256 and signature checks are this
// system's own.

#include "ports/platform.h"

namespace vdh::test {

struct Facilities {
  Environment* env = nullptr;
  Clock* clock = nullptr;
  ProcessStarter* process = nullptr;
  Desktop* desktop = nullptr;
};

// POSIX path rules, the Linux launcher copy name, no HTTP client, no window, no
// HTTP server.
Platform testPlatform(Facilities given = {});

}  // namespace vdh::test
