#pragma once
// The short report a player pastes when asking for help: what this launcher
// is, where it runs, which client folder it uses and the end of its log.

#include <string>

namespace vdh {

class Launcher;

// How many of the log's last lines the report carries.
inline constexpr size_t kReportLogLines = 50;

std::string diagnosticReport(const Launcher& l);

}  // namespace vdh
