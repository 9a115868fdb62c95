#pragma once
// The one JSON document type of the project: members keep their order, so what
// we encode reads the way it was written.

#include <nlohmann/json.hpp>

namespace vdh {

using Json = nlohmann::ordered_json;

}  // namespace vdh
