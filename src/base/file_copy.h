#pragma once
// A whole-file copy through a side file, so that a half-written target never
// replaces a good one.

#include <string>

#include "base/error.h"

namespace vdh {

Error copiarArquivo(const std::string& from, const std::string& to);

// Streams `from` block by block into the file `to`, created or truncated; `to`
// is removed again when the copy fails. Publishing it is the caller's part.
Error copyFileBlocks(const std::string& from, const std::string& to);

}  // namespace vdh
