#pragma once
// An environment that holds exactly the variables a test puts in it.

#include <map>
#include <optional>
#include <string>

#include "ports/platform.h"

namespace vdh::test {

class MapEnvironment final : public Environment {
 public:
  std::optional<std::string> get(const std::string& name) const override {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  }
  std::map<std::string, std::string> vars;
};

}  // namespace vdh::test
