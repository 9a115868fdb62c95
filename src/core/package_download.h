#pragma once
// The resumable, verified download of the client package.

#include <string>

#include "core/cancel.h"
#include "core/error.h"
#include "core/manifest.h"

namespace vdh {

struct Launcher;

Error baixarClient(Launcher& l, const CancelPtr& ctx, const std::string& package,
                   const ClientPkg& pkg);

}  // namespace vdh
