#pragma once
// The download pass of the update run: the stale files fetched
// `downloads_simultaneos` at a time, their progress summed for the page.

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "formats/manifest.h"
#include "launcher/update/update_context.h"

namespace vdh {

struct PendingFile {
  std::string path;  // the manifest's text, as the messages show it
  std::string sha256;
  int64_t size = 0;         // as the manifest gives it
  std::string destination;  // where it goes in the client
  std::string cacheKey;
  std::optional<ChunksRef> chunks;  // its index, for patching the copy on disk
};

// The text that tells the page what the pass is about to fetch.
std::string passPreview(size_t count, int64_t bytes);

// Fetches every file and returns the first that failed for good; once one has,
// no other starts and those under way are cancelled. Files placed before stay.
// With one download at a time the page hears what it always did: a stage per
// file and every amount as it lands. With more, it hears a preview of several files first and
// the summed progress at most once per `downloadGate`, the last always sent
// (falls at once), with the count of files under way as a third number while
// there are several.
Error downloadPass(const UpdateContext& l, const std::vector<PendingFile>& files);

}  // namespace vdh
