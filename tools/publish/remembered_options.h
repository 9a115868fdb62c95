#pragma once
// What a publish remembers of its options, beside the tree like the hash
// cache, so that the next publish of that tree repeats them: an admin types
// `--out TREE` alone and publishes as last time, with the same key, news and
// launcher build.

#include <string>

#include "base/error.h"
#include "publish/options.h"

namespace vdh::publish {

std::string rememberedPathFor(const std::string& out);

// Nothing when the file is missing or unreadable: a publish then uses what is typed.
GivenOptions loadRemembered(const std::string& path);
Error saveRemembered(const std::string& path, const GivenOptions& options);

// The typed options, then each remembered one that was neither typed nor
// dropped by a typed --unsigned, --no-news or --no-launcher.
GivenOptions withRemembered(const GivenOptions& typed, const GivenOptions& remembered);

// What the next publish repeats: not this publish's one-off options (the
// version, api/status, a dry run, the progress bar, the drops), and every
// file or folder as an absolute path, so the admin may publish from anywhere.
GivenOptions toRemember(const GivenOptions& options);

}  // namespace vdh::publish
