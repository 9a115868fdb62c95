#pragma once
// Extraction of the client package into the install folder.

#include <string>

#include "core/cancel.h"
#include "core/error.h"

namespace vdh {

struct Launcher;

Error extrairClient(Launcher& l, const CancelPtr& ctx, const std::string& package,
                    const std::string& installDir);

}  // namespace vdh
