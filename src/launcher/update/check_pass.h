#pragma once
// The check pass of the update run: which of the manifest's files the client
// lacks or holds in another version, checked on every core while the page
// hears the count rise in manifest order.

#include <string>
#include <vector>

#include "formats/manifest.h"
#include "launcher/update/update_context.h"

namespace vdh {

struct StaleFile {
  RemoteFile file;
  std::string rel;  // safe client-relative form, also the cache key
};

// Files the run must leave alone (unsafe paths, language targets, the
// launcher's own files, unsigned-hash entries of a signed release) are passed
// over. "onCheck" goes out as a file's check begins, at most once per
// `checkGate`, the last file checked always. An orphan side file beside a
// current file is removed. Stale files come back in manifest order.
std::vector<StaleFile> checkPass(const UpdateContext& l, const std::string& clientDir,
                                 const std::vector<RemoteFile>& files);

}  // namespace vdh
