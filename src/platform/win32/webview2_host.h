#pragma once
// The launcher window on Windows: a plain Win32 window hosting WebView2.

#include <memory>

#include "ports/webview.h"

namespace vdh::win {

// Null when the WebView2 runtime is missing or cannot start. Call on the
// thread that will run the message loop, initialised as a COM STA.
std::unique_ptr<WebView> createWebView2Window(const WindowOptions& options);

}  // namespace vdh::win
