#pragma once
// What the browser-served host takes from the system it runs on. Each OS
// folder defines these (platform/linux over httplib and POSIX, platform/win32
// over Winsock and Win32), as it defines osPlatform().

#include <optional>
#include <string>

namespace vdh {

struct FetchedPage {
  int status = 0;
  std::string contentType;
  std::string location;
  std::string policy;  // Content-Security-Policy
  std::string body;
};

// One GET to the launcher's page server on 127.0.0.1:`port`, a redirect
// returned as it came; nullopt when the server cannot be reached or its answer
// cannot be read.
std::optional<FetchedPage> loopbackGet(int port, const std::string& target);

// The bridge's secret: 128 bits from the system's random generator, as hex;
// nullopt when the system gives none, so that no host runs with a guessable one.
std::optional<std::string> hostSecret();

// The system's requests to end (SIGTERM and SIGINT; Ctrl+C, Ctrl+Break and
// closing the console) end the running host's loop as closing a window would.
void installStopHandlers();

// Defined by the host, called by the stop handlers: ends the running host's
// loop; safe in a signal handler.
void requestHostStop();

}  // namespace vdh
