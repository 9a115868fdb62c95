#pragma once
// The controls of the stand-in WebView2 runtime (EmbeddedBrowserWebView.dll,
// built by the tests): a test finds them with GetProcAddress on the loaded DLL.

#include <windows.h>

extern "C" {
// Every call the host made, one line each, in order ("navigate http://...").
using StandinLogFn = int(__cdecl*)(wchar_t* out, int capacity);
// Raises WebMessageReceived from a page of `source` with the string `text`;
// the HRESULT the host's handler returned.
using StandinSendFn = HRESULT(__cdecl*)(const wchar_t* source, const wchar_t* text);
// Raises NavigationStarting for `uri`; TRUE when the host cancelled it.
using StandinNavigateFn = BOOL(__cdecl*)(const wchar_t* uri);
// The stand-in's COM objects still alive.
using StandinLiveFn = int(__cdecl*)();
}
