#pragma once
// The proxy of one WinHTTP request, taken from the environment variables only.

#include <windows.h>
#include <winhttp.h>

#include <string>

namespace vdh::win {

// Sets the request's proxy when the environment names one for `url`.
void applyEnvironmentProxy(HINTERNET request, const std::string& url);

}  // namespace vdh::win
