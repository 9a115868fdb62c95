#pragma once
// The HTTP client with every failed request written to the log: its address
// without user name, password or query, and the status or the system's error.

#include <memory>

#include "launcher/session/launcher_log.h"
#include "ports/http.h"

namespace vdh {

std::unique_ptr<HttpClient> logFailedRequests(std::unique_ptr<HttpClient> inner, LauncherLog& log);

}  // namespace vdh
