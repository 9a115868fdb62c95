#include <gtest/gtest.h>

#include "platform/win32/webview2_host.h"
#include "platform/win32/webview2_loader.h"
#include "support/sandbox.h"

namespace vdh::win {
namespace {

class WebView2 : public test::SandboxTest {};

// The start-up shows its WebView2 message when no window results, so a
// machine without the runtime must get null, not a crash or a bare window.
TEST_F(WebView2, NoRuntimeGivesNoWindow) {
  if (wv2::loadRuntime()) GTEST_SKIP() << "this machine has the WebView2 runtime";
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  WindowOptions options;
  options.profileDir = box.path("webview");
  EXPECT_EQ(createWebView2Window(options), nullptr);
  EXPECT_EQ(FindWindowW(L"Q4VordhelmLauncherWindow", nullptr), nullptr) << "no window left behind";
  CoUninitialize();
}

}  // namespace
}  // namespace vdh::win
