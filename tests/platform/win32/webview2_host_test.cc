// The WebView2 window against the stand-in runtime the tests build: found
// through the registry value in the wine prefix like the real one, it records
// what the host calls and raises page events on request.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/win32/webview2_host.h"
#include "platform/win32/win_test_util.h"
#include "support/sandbox.h"
#include "tests/platform/win32/webview2_standin/standin.h"

namespace vdh::win {
namespace {

constexpr const wchar_t* kClientState =
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr const char* kOrigin = "http://127.0.0.1:4711";

template <class Fn>
Fn standin(const char* name) {
  HMODULE dll = GetModuleHandleW(L"EmbeddedBrowserWebView.dll");
  return dll ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(dll, name))) : nullptr;
}

std::string standinLog() {
  auto log = standin<StandinLogFn>("StandinLog");
  std::wstring text(static_cast<size_t>(log(nullptr, 0)) + 1, L'\0');
  log(text.data(), static_cast<int>(text.size()));
  return narrow(text.c_str());
}

// Lines of the log in order; the position of the first line starting with `prefix`.
size_t at(const std::string& log, const std::string& prefix) {
  const size_t p = log.find("\n" + prefix);
  return p == std::string::npos ? (log.rfind(prefix, 0) == 0 ? 0 : std::string::npos) : p + 1;
}

class WebView2Host : public test::SandboxTest {
 protected:
  void SetUp() override {
    // The per-user install value, pointing at the folder the stand-in was built into.
    const std::wstring folder = widen(joinPath(parentDir(executablePath()), "webview2-standin"));
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kClientState, L"EBWebView", REG_SZ, folder.c_str(),
                              static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  }
  void TearDown() override {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kClientState, L"EBWebView");
    CoUninitialize();
  }
};

// Start-up order, the bridge round trip, the navigation filter, the posting
// queue, ending the loop and the references left afterwards, in one window's life.
TEST_F(WebView2Host, DrivesTheRuntimeThroughOneWindowsLife) {
  WindowOptions options;
  options.profileDir = box.path("webview");
  options.allowedOrigin = kOrigin;
  auto window = createWebView2Window(options);
  ASSERT_NE(window, nullptr) << "the stand-in runtime is found through the registry";
  auto hwnd = static_cast<HWND>(window->nativeHandle());

  std::vector<std::string> calls;
  window->bind("vdhPing", [&](const std::string& seq, const std::string& args) {
    calls.push_back(seq + " " + args);
    window->resolve(seq, true, "\"pong\"");
  });
  window->bind("vdhBoom", [](const std::string&, const std::string&) {
    throw std::runtime_error("falha dentro da função");
  });
  window->setFixedSize(options.width, options.height);
  window->navigate(std::string(kOrigin) + "/index.html");

  auto send = standin<StandinSendFn>("StandinSend");
  auto navigateTo = standin<StandinNavigateFn>("StandinNavigate");
  ASSERT_TRUE(send && navigateTo);
  const std::wstring origin = widen(std::string(kOrigin) + "/index.html");
  EXPECT_EQ(send(origin.c_str(), LR"({"id":"7","method":"vdhPing","params":[1,"a"]})"), S_OK);
  EXPECT_EQ(send(L"https://outro.example/", LR"({"id":"8","method":"vdhPing","params":[]})"), S_OK);
  EXPECT_EQ(send(origin.c_str(), LR"({"id":"9","method":"nada","params":[]})"), S_OK);
  // A throwing callback must not unwind into the runtime's frames.
  EXPECT_EQ(send(origin.c_str(), LR"({"id":"10","method":"vdhBoom","params":[]})"), E_UNEXPECTED);
  EXPECT_TRUE(navigateTo(L"https://outro.example/"));
  EXPECT_FALSE(navigateTo(origin.c_str()));
  SetWindowPos(hwnd, nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  // Many closures from another thread, the last ending the loop: all run, in order.
  std::vector<int> ran;
  std::thread producer([&] {
    for (int i = 0; i < 20000; ++i) window->dispatch([&ran, i] { ran.push_back(i); });
    window->dispatch([&] { window->terminate(); });
  });
  window->run();
  producer.join();
  ASSERT_EQ(ran.size(), 20000u);
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(ran[static_cast<size_t>(i)], i);

  EXPECT_EQ(calls, std::vector<std::string>{"\"7\" [1,\"a\"]"})
      << "only our page reaches native code";
  const std::string log = standinLog();
  SCOPED_TRACE(log);
  const std::string profile = "environment type=0 profile=" + narrow(widen(options.profileDir));
  EXPECT_EQ(at(log, profile), 0u) << "the environment comes first, with the profile folder";
  EXPECT_NE(at(log, "controller visible=0 resizable=0"), std::string::npos)
      << "the window is made with its final frame and shown only afterwards";
  EXPECT_LT(at(log, "document-script "), at(log, "navigate "))
      << "the bridge exists before the page's first script";
  EXPECT_NE(at(log, "document-script window[\"vdhPing\"]"), std::string::npos);
  EXPECT_LT(at(log, "visible 1"), at(log, "focus 0")) << "the page gets the focus once shown";
  EXPECT_NE(at(log, "shown " + std::string(kOrigin) + "/index.html"), std::string::npos);
  EXPECT_NE(at(log, "cancelled https://outro.example/"), std::string::npos);
  EXPECT_NE(at(log, "moved"), std::string::npos) << "a move is reported to the runtime";
  EXPECT_NE(at(log, "execute window.__vdh && window.__vdh.settle(\"7\",true,\"pong\")"),
            std::string::npos);
  EXPECT_NE(at(log, "execute window.__vdh && window.__vdh.settle(\"9\",false,"), std::string::npos);

  // The class's background is the page's night colour, not white.
  LOGBRUSH brush{};
  GetObjectW(reinterpret_cast<HBRUSH>(GetClassLongPtrW(hwnd, GCLP_HBRBACKGROUND)), sizeof brush,
             &brush);
  EXPECT_EQ(brush.lbColor, RGB(0x07, 0x09, 0x0C));

  window.reset();
  // Completions still queued (scripts run after the loop ended) drain here.
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_NE(at(standinLog(), "close"), std::string::npos);
  EXPECT_EQ(standin<StandinLiveFn>("StandinLive")(), 0) << "every reference was given back";
}

}  // namespace
}  // namespace vdh::win
