// The bridge's call decoding: a function name on the first line, the page's
// argument array after it. A decoded call fits its function's declaration,
// and any JSON the page sends can be turned back into an event script.

#include <cstdlib>

#include "base/json_depth.h"
#include "launcher/bridge/bridge.h"
#include "scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vdh;
  const std::string in(fuzz::bytes(data, size));
  const size_t cut = in.find('\n');
  const std::string name = cut == std::string::npos ? in : in.substr(0, cut);
  const std::string args = cut == std::string::npos ? "" : in.substr(cut + 1);
  std::string why;
  auto decoded = decodeCall(name, args, why);
  if (!decoded && why.empty()) std::abort();
  if (decoded) {
    for (const auto& a : *decoded) {
      if (!a.is_boolean() && !a.is_string()) std::abort();
    }
  }
  if (jsonNestingWithin(args)) {
    Json parsed = Json::parse(args, nullptr, false);
    if (parsed.is_array()) PageEvents::script("onFuzz", parsed);
  }
  return 0;
}
