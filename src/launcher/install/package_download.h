#pragma once
// The resumable, verified download of the client package.

#include <string>

#include "base/cancel.h"
#include "base/error.h"
#include "formats/manifest.h"

namespace vdh {

struct Launcher;

Error baixarClient(Launcher& l, const CancelPtr& ctx, const std::string& package,
                   const ClientPkg& pkg);

}  // namespace vdh
