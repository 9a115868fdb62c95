#pragma once
// Finding and entering the installed WebView2 runtime without Microsoft's
// loader library.

#include "platform/win32/webview2_abi.h"

namespace vdh::win::wv2 {

using CreateEnvironmentFn = HRESULT(STDMETHODCALLTYPE*)(
    bool, int runtimeType, PCWSTR userDataFolder, IUnknown* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// runtimeType of an installed (not a fixed-version) runtime.
constexpr int kInstalledRuntime = 0;

// The runtime's environment entry, or null when no runtime is installed.
CreateEnvironmentFn loadRuntime();

}  // namespace vdh::win::wv2
