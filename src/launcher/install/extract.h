#pragma once
// Extraction of the client package into the install folder.

#include <cstdint>
#include <functional>
#include <string>

#include "base/cancel.h"
#include "base/error.h"
#include "launcher/install/install_context.h"
#include "launcher/install/staged_entries.h"

namespace vdh {

namespace zip {
class Archive;
struct Entry;
}  // namespace zip

// Writes the client found in `package` (possibly wrapped in folders) into
// `installDir`, moving in what `staged` already holds; on success every file
// placed is on the disk. A complete Portuguese sentence on failure, or the
// cancellation.
Error extrairClient(const InstallContext& l, const CancelPtr& ctx, const std::string& package,
                    const std::string& installDir, const StagedEntries* staged = nullptr);

// Writes one entry to `dest`; no half-written file is left on failure. Returns
// the failing step's own error.
Error extrairArquivo(const CancelPtr& ctx, zip::Archive& archive, const zip::Entry& entry,
                     const std::string& dest, const std::function<void(int64_t)>& progress);

}  // namespace vdh
