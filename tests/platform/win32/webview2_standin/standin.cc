// A stand-in for the WebView2 runtime, loaded by the launcher's window through
// the same registry value and DLL entry as the real one. It implements the 1.0
// interfaces the host calls with scripted behaviour: completions arrive later
// through the thread's message loop, as the runtime's do; every call is
// logged; a test raises page events through the exported controls. It shows
// the host's own logic, not a browser.

#include "tests/platform/win32/webview2_standin/standin.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "platform/win32/webview2_abi.h"

using namespace vdh::win::wv2;

namespace {

// Objects of this library that are still alive. A reference the host forgets to release keeps the
// count above zero after its window is gone.
std::atomic<int> gLive{0};
// Guards gLog, which note() extends and StandinLog() copies.
std::mutex gLogMu;
std::wstring gLog;

void note(const std::wstring& line) {
  std::lock_guard lock(gLogMu);
  gLog += line + L"\n";
}

// Completions run from the message loop of the thread that asked, later.
constexpr UINT kRunLater = WM_APP + 7;
// Made on first use and owned by the thread that makes that first call, since Windows delivers a
// window's messages to its creator. Completions therefore run only while that thread dispatches
// messages.
HWND laterWindow() {
  static HWND hwnd = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m != kRunLater) return DefWindowProcW(h, m, w, l);
      auto* fn = reinterpret_cast<std::function<void()>*>(l);
      (*fn)();
      // The posted message owns the closure that later() allocated, so it is freed here once it
      // has run. Until then a waiting completion keeps its handler referenced, and the queue has
      // to be drained before references are counted.
      delete fn;
      return 0;
    };
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VdhWebView2Standin";
    RegisterClassW(&wc);
    return CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                         nullptr);
  }();
  return hwnd;
}
void later(std::function<void()> fn) {
  PostMessageW(laterWindow(), kRunLater, 0,
               reinterpret_cast<LPARAM>(new std::function<void()>(std::move(fn))));
}

// COM strings are handed out in task memory, which the receiver frees with CoTaskMemFree. The
// extra character is the terminating zero.
LPWSTR coString(const std::wstring& s) {
  auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(wchar_t)));
  wcscpy(out, s.c_str());
  return out;
}

// Reference counting of one interface; each object counts as live until its last Release.
template <class Iface>
class Object : public Iface {
 public:
  Object() { ++gLive; }
  virtual ~Object() { --gLive; }
  // The id is not looked at: the caller gets this same object, with one more reference to release.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // Kept in a local, because refs_ is gone once the object has deleted itself.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 private:
  // Starts at 1, the reference of the code that wrote new, which must release it or hand it on.
  std::atomic<ULONG> refs_{1};
};

// Keeps a reference to a handler the host handed over, as the runtime does.
template <class H>
struct Held {
  H* h = nullptr;
  // The new handler gains its reference before the old one loses its own, so setting the same
  // handler twice cannot destroy it in between. Null just lets go of the current one.
  void set(H* next) {
    if (next) next->AddRef();
    if (h) h->Release();
    h = next;
  }
  ~Held() { set(nullptr); }
};

// A slot the host never calls, written as a statement: NOT_USED(slot7);
#define NOT_USED(name)                        \
  HRESULT STDMETHODCALLTYPE name() override { \
    return E_NOTIMPL;                         \
  }                                           \
  static_assert(true)

class Settings final : public Object<ICoreWebView2Settings> {
 public:
  NOT_USED(slot3);
  NOT_USED(slot4);
  NOT_USED(slot5);
  NOT_USED(slot6);
  NOT_USED(slot7);
  NOT_USED(slot8);
  NOT_USED(slot9);
  NOT_USED(slot10);
  HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL on) override {
    note(L"devtools " + std::to_wstring(on));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL on) override {
    note(L"context-menus " + std::to_wstring(on));
    return S_OK;
  }
};

class MessageArgs final : public Object<ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  MessageArgs(std::wstring source, std::wstring text) : source_(source), text_(text) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override {
    *out = coString(source_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* out) override {
    *out = coString(text_);
    return S_OK;
  }

 private:
  std::wstring source_, text_;
};

// Carries the question to the host and its answer back: the handler calls put_Cancel(), and
// startNavigation() reads the result after Invoke. Left alone, the navigation goes ahead.
class NavigationArgs final : public Object<ICoreWebView2NavigationStartingEventArgs> {
 public:
  explicit NavigationArgs(std::wstring uri) : uri_(uri) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
    *out = coString(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL*) override { return E_NOTIMPL; }
  NOT_USED(slot6);
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* out) override {
    *out = cancel_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    cancel_ = cancel;
    return S_OK;
  }

 private:
  std::wstring uri_;
  BOOL cancel_ = FALSE;
};

class WebView;
WebView* gView = nullptr;  // the one page, for the exported controls

class WebView final : public Object<ICoreWebView2> {
 public:
  // Registered for as long as the page lives, so the exported controls can tell that there is
  // none. This allows one page at a time.
  WebView() { gView = this; }
  ~WebView() override { gView = nullptr; }

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override {
    *out = new Settings();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    note(std::wstring(L"navigate ") + uri);
    // The address is copied, because the caller's pointer need not outlive this call. The host's
    // filter runs later, so "navigate" is logged before the "shown" or "cancelled" it leads to.
    later([this, u = std::wstring(uri)] { startNavigation(u); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h,
                                                   EventRegistrationToken* token) override {
    // There is room for one handler per event, and a second would replace the first. Removal
    // therefore ignores the token, whose value is fixed.
    navigation_.set(h);
    token->value = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken) override {
    navigation_.set(nullptr);
    return S_OK;
  }
  NOT_USED(slot9);
  NOT_USED(slot10);
  NOT_USED(slot11);
  NOT_USED(slot12);
  NOT_USED(slot13);
  NOT_USED(slot14);
  NOT_USED(slot15);
  NOT_USED(slot16);
  NOT_USED(slot17);
  NOT_USED(slot18);
  NOT_USED(slot19);
  NOT_USED(slot20);
  NOT_USED(slot21);
  NOT_USED(slot22);
  NOT_USED(slot23);
  NOT_USED(slot24);
  NOT_USED(slot25);
  NOT_USED(slot26);
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    note(L"document-script " + firstLine(script));
    // The host may release its handler as soon as this returns, so the waiting closure holds a
    // reference of its own and gives it back after Invoke.
    handler->AddRef();
    later([handler] {
      handler->Invoke(S_OK, L"id");
      handler->Release();
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script,
                                          ICoreWebView2ExecuteScriptCompletedHandler* h) override {
    note(std::wstring(L"execute ") + script);
    // The handler is optional here. If given, it receives "null" as the result, since the script
    // is logged but not run.
    if (h) {
      h->AddRef();
      later([h] {
        h->Invoke(S_OK, L"null");
        h->Release();
      });
    }
    return S_OK;
  }
  NOT_USED(slot30);
  NOT_USED(slot31);
  NOT_USED(slot32);
  NOT_USED(slot33);
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* h,
                                                   EventRegistrationToken* token) override {
    messages_.set(h);
    token->value = 2;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken) override {
    messages_.set(nullptr);
    return S_OK;
  }

  // Both handlers go when the controller closes, as the runtime drops them.
  void close() {
    // From here on startNavigation() answers FALSE and sendMessage() E_FAIL, as both look at their
    // handler first.
    navigation_.set(nullptr);
    messages_.set(nullptr);
  }
  BOOL startNavigation(const std::wstring& uri) {
    if (!navigation_.h) return FALSE;
    auto* args = new NavigationArgs(uri);
    navigation_.h->Invoke(this, args);
    BOOL cancelled = FALSE;
    args->get_Cancel(&cancelled);
    // Released rather than deleted, because the handler may have kept a reference.
    args->Release();
    note((cancelled ? L"cancelled " : L"shown ") + uri);
    return cancelled;
  }
  HRESULT sendMessage(const std::wstring& source, const std::wstring& text) {
    if (!messages_.h) return E_FAIL;
    auto* args = new MessageArgs(source, text);
    // Passed on unchanged, so a test can see the E_UNEXPECTED that the host returns when a
    // callback throws.
    const HRESULT hr = messages_.h->Invoke(this, args);
    args->Release();
    return hr;
  }

 private:
  static std::wstring firstLine(LPCWSTR script) {
    std::wstring s(script);
    // Without a line break find() gives npos, and the whole script is taken.
    return s.substr(0, s.find(L'\n'));
  }
  Held<ICoreWebView2NavigationStartingEventHandler> navigation_;
  Held<ICoreWebView2WebMessageReceivedEventHandler> messages_;
};

class Controller final : public Object<ICoreWebView2Controller> {
 public:
  // The controller owns the page's first reference until it is destroyed. get_CoreWebView2() adds
  // one for the host, so the page can outlive the controller.
  Controller() : view_(new WebView()) {}
  ~Controller() override {
    if (view_) view_->Release();
  }
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL on) override {
    note(L"visible " + std::to_wstring(on));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT r) override {
    note(L"bounds " + std::to_wstring(r.right - r.left) + L"x" + std::to_wstring(r.bottom - r.top));
    return S_OK;
  }
  NOT_USED(slot7);
  NOT_USED(slot8);
  NOT_USED(slot9);
  NOT_USED(slot10);
  NOT_USED(slot11);
  HRESULT STDMETHODCALLTYPE MoveFocus(int reason) override {
    note(L"focus " + std::to_wstring(reason));
    return S_OK;
  }
  NOT_USED(slot13);
  NOT_USED(slot14);
  NOT_USED(slot15);
  NOT_USED(slot16);
  NOT_USED(slot17);
  NOT_USED(slot18);
  NOT_USED(slot19);
  NOT_USED(slot20);
  NOT_USED(slot21);
  NOT_USED(slot22);
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    note(L"moved");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    note(L"close");
    // Lets go of the handlers only; the page itself stays until its last reference is released.
    if (view_) view_->close();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override {
    view_->AddRef();
    *out = view_;
    return S_OK;
  }

 private:
  WebView* view_;
};

class Environment final : public Object<ICoreWebView2Environment> {
 public:
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    // How the parent looks while the browser is being made: it must not be
    // on screen yet, and already have its final frame.
    const LONG_PTR style = GetWindowLongPtrW(parent, GWL_STYLE);
    // Read and logged during the call and not in the closure below, by which time the host could
    // have changed the window. A hidden window without a sizing border gives "visible=0
    // resizable=0".
    note(std::wstring(L"controller visible=") + (IsWindowVisible(parent) ? L"1" : L"0") +
         L" resizable=" + ((style & WS_THICKFRAME) ? L"1" : L"0"));
    handler->AddRef();
    later([handler] {
      // This reference ends with the closure. A host that wants to keep the controller must add
      // its own during Invoke, or the Release below destroys it along with its page.
      auto* made = new Controller();
      handler->Invoke(S_OK, made);
      made->Release();
      handler->Release();
    });
    return S_OK;
  }
};

}  // namespace

// The way in, found by its plain exported name. S_OK only says that the request was taken: the
// environment reaches the handler later, through the message loop. A null profile folder is logged
// as an empty one.
extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(
        bool, int runtimeType, PCWSTR userDataFolder, IUnknown*,
        ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  note(L"environment type=" + std::to_wstring(runtimeType) + L" profile=" +
       (userDataFolder ? userDataFolder : L""));
  handler->AddRef();
  later([handler] {
    auto* env = new Environment();
    handler->Invoke(S_OK, env);
    env->Release();
    handler->Release();
  });
  return S_OK;
}

// Returns the length without the terminating zero, whether or not it copied. A caller asks with
// null first and then brings room for one more: 5 characters need a capacity of 6, and a smaller
// buffer is left untouched.
extern "C" __declspec(dllexport) int __cdecl StandinLog(wchar_t* out, int capacity) {
  std::lock_guard lock(gLogMu);
  const int n = static_cast<int>(gLog.size());
  if (out && capacity > n) wcscpy(out, gLog.c_str());
  return n;
}

// The host's handler runs inside this call and on the calling thread, unlike the completions,
// which wait for the message loop.
extern "C" __declspec(dllexport) HRESULT
    __cdecl StandinSend(const wchar_t* source, const wchar_t* text) {
  return gView ? gView->sendMessage(source, text) : E_FAIL;
}

// FALSE can mean that the page was shown, that no handler is set or that there is no page; the log
// tells these apart.
extern "C" __declspec(dllexport) BOOL __cdecl StandinNavigate(const wchar_t* uri) {
  return gView ? gView->startNavigation(uri) : FALSE;
}

// Counts the objects made here, not the host's handlers.
extern "C" __declspec(dllexport) int __cdecl StandinLive() {
  return gLive;
}
