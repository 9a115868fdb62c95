// The path rules: a path safeRel accepts stays inside the client folder on
// every platform, and accepting it again changes nothing.

#include <cstdlib>
#include <string_view>

#include "base/path_rules.h"
#include "base/text.h"
#include "scratch.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Walks the path element by element and aborts on an empty one, a dot name, or a trailing dot or
// space, which Windows would strip and so reach another name.
void checkSafe(const std::string& rel) {
  check(!rel.empty() && rel[0] != '\\' && rel.find(':') == std::string::npos);
  check(rel.find('/') == std::string::npos);
  size_t start = 0;
  // The bound includes rel.size() so that a trailing separator is caught: for "a\" the last pass
  // starts at 2 and finds an empty element.
  while (start <= rel.size()) {
    size_t end = rel.find('\\', start);
    if (end == std::string::npos) end = rel.size();
    std::string element = rel.substr(start, end - start);
    check(!element.empty() && element != "." && element != "..");
    check(element.back() != '.' && element.back() != ' ');
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vdh;
  const std::string in(fuzz::bytes(data, size));
  if (auto rel = safeRel(in)) {
    checkSafe(*rel);
    // Both sides are optionals, so a refusal the second time fails as well as a changed path.
    check(safeRel(*rel) == rel);
  }
  if (auto name = safeFileName(in)) {
    checkSafe(*name);
    check(name->find('\\') == std::string::npos);
  }
  for (char c : escapePath(in)) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    check(alnum || std::string_view("-_.~$&+:=@/%").find(c) != std::string_view::npos);
  }
  // These results are dropped: the calls are made only to show that no input crashes them.
  cleanWindowsPath(in);
  cleanPosixPath(in);
  isAbsoluteWindowsPath(in);
  check(lowerText(lowerText(in)) == lowerText(in));
  return 0;
}
