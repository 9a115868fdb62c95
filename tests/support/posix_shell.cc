/*
 * Runs shell commands for tests, with shq() quoting folder and program names before they are
 * joined into a command line.
 */
#include "support/posix_shell.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace vdh::test {

// A quote inside closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'. An empty string gives '', which is still one argument.
std::string shq(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

bool sh(const std::string& cmd, const std::string& dir) {
  std::string full = dir.empty() ? cmd : "cd " + shq(dir) + " && " + cmd;
  return std::system(full.c_str()) == 0;
}

std::string shOut(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  pclose(p);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool haveProgram(const std::string& program) {
  return sh("command -v " + shq(program) + " >/dev/null 2>&1");
}

}  // namespace vdh::test
