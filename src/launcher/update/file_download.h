#pragma once
// Fetching one file named by the manifest: streamed to a side file while it is
// hashed, and put in place only when the hash matches.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/cancel.h"
#include "base/error.h"
#include "formats/manifest.h"
#include "launcher/update/update_context.h"

namespace vdh {

// Called on the downloading task with every amount written and, when an
// attempt throws its data away, once with the negative of what it reported.
using DownloadProgress = std::function<void(int64_t)>;

// One attempt at `url`. `path` is the manifest's text, used in the messages;
// `record` is the hash-cache key under which the placed file is entered, or
// none to leave the cache alone. The error's text is the player's message.
// A cancelled attempt ends like a broken connection: side file removed, its
// progress taken back. A body that shows itself longer than `size` (the
// manifest's), when given, ends the attempt at once, as one that came corrupted.
// The stall rule and the floor rate (session/download_rule.h) end an attempt
// that receives too little.
Error downloadOnce(const UpdateContext& l, const std::string& url, const std::string& path,
                   const std::string& sha256, const DownloadProgress& progress,
                   const std::string& destination, const std::optional<std::string>& record,
                   const CancelPtr& cancel = nullptr, std::optional<int64_t> size = std::nullopt);

// A client file from the "/atualizacoes/" tree: three attempts, each failure
// followed by the retry pause. Recorded in the cache under `cacheKey`.
// Cancelling ends the attempt under way and leaves out the ones after it.
// With `chunks` (and `size`), the attempts patch the copy on disk, fetching
// only the chunks it lacks, until patching proves impossible: that attempt
// counts, and the rest fetch the file whole. `spared` hears the bytes a patch
// keeps from travelling (negative when it takes them back).
Error download(const UpdateContext& l, const std::string& path, const std::string& sha256,
               const std::string& destination, const std::string& cacheKey,
               const DownloadProgress& progress, const CancelPtr& cancel = nullptr,
               std::optional<int64_t> size = std::nullopt,
               const std::optional<ChunksRef>& chunks = std::nullopt,
               const DownloadProgress& spared = nullptr);

// downloadOnce, after one try at patching `older` into the `size` bytes
// wanted when `chunks` names an index.
Error downloadOncePatching(const UpdateContext& l, const std::string& url, const std::string& path,
                           const std::string& sha256, int64_t size,
                           const std::optional<ChunksRef>& chunks, const std::string& older,
                           const std::string& destination);

}  // namespace vdh
