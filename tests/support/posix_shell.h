#pragma once
// Running the real archivers and servers that tests build their fixtures with.

#include <string>
#include <string_view>

namespace vdh::test {

// Single-quoted for /bin/sh.
std::string shq(std::string_view s);
// Runs `cmd` through /bin/sh in `dir` ("" for the current folder); true on exit status 0.
// Its output goes to the test's log.
bool sh(const std::string& cmd, const std::string& dir = "");
// Runs `cmd` and returns what it printed on stdout (stripped of one trailing newline).
std::string shOut(const std::string& cmd);
// True when `program` is on PATH.
bool haveProgram(const std::string& program);

}  // namespace vdh::test
