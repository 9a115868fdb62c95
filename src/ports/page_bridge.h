#pragma once
// The page half of the bridge (ports/page/bridge.js, compiled in), which every
// web-view host injects with its own transport.

#include <string>
#include <string_view>

#include "base/embedded_files.h"

namespace vdh {

// The script with `post` as its transport: a JavaScript function expression
// taking (message, fail) that delivers one call to the native side.
std::string pageBridgeScript(std::string_view post);

// The script that exposes one bound function as window[name].
std::string pageBindingScript(const std::string& name);

// Why a call to the function `name`, which nothing bound, is refused.
std::string unknownFunctionText(const std::string& name);

// The files of ports/page as compiled into the executable.
const EmbeddedFiles& pageBridgeFiles();

}  // namespace vdh
