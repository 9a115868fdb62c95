#pragma once
// The web-view host on Linux: a GTK 3 window holding one WebKitGTK view.

#include <memory>

#include "ports/webview.h"

namespace vdh {

// Null when GTK cannot open a display or the web engine cannot start.
std::unique_ptr<WebView> createGtkWebView(const WindowOptions& options);

}  // namespace vdh
