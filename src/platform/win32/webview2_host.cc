/*
 * Opens a Win32 window, puts a WebView2 browser in it and carries calls between the page's script
 * and native functions. Start-up goes from window to environment to controller, pumping messages
 * while each asynchronous step finishes, and then sets up events and the bridge script. A page
 * call arrives as a web message, is checked for origin and shape, and reaches a bound function;
 * the answer goes back through resolve(), the task queue and eval(). COM pointers, bindings and
 * the script count belong to the window's thread, and dispatch() is how work from other threads
 * gets there.
 */
#include "platform/win32/webview2_host.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <utility>

#include "base/json_depth.h"
#include "base/task_queue.h"
#include "base/url.h"
#include "platform/win32/utf16.h"
#include "platform/win32/webview2_com.h"
#include "platform/win32/webview2_loader.h"
#include "platform/win32/window_metrics.h"
#include "ports/page_bridge.h"

namespace vdh::win {

namespace {

using namespace wv2;

// Windows leaves the range from WM_APP up to applications, so this cannot collide with a system
// message.
constexpr UINT kDispatchMessage = WM_APP + 1;
constexpr const wchar_t* kWindowClass = L"Q4VordhelmLauncherWindow";
// A COLORREF keeps red in the low byte, so this is 0x000C0907; writing the web-style hex number
// directly would swap red and blue.
constexpr COLORREF kNightColour = RGB(0x07, 0x09, 0x0C);

// WebView2's web messages carry the page's calls to the native side.
constexpr const char* kPost = "function (m) { window.chrome.webview.postMessage(m); }";

// Takes ownership of a string that COM allocated: it is copied, then freed. Null gives an empty
// string, and CoTaskMemFree accepts null.
std::string takeCoString(LPWSTR s) {
  std::string out = s ? narrow(s) : std::string();
  CoTaskMemFree(s);
  return out;
}

// Runs the message loop until `ready` holds; false when the loop was asked to end.
bool pumpUntil(const std::function<bool()>& ready) {
  // The condition is tested before each GetMessageW, so one that already holds does not block.
  // Every message of the thread is dispatched meanwhile, so queued closures and window events can
  // run inside this wait.
  MSG msg;
  while (!ready()) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) {
      // WM_QUIT has been taken off the queue here. It is posted again with its exit code so that
      // the caller's later loop, such as run(), ends too.
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

// What an asynchronous creation hands back. Shared with the handler, which the
// runtime may still call after the window gave up waiting.
template <class T>
struct Creation {
  // Set last by the handlers, whatever the outcome, because it is what ends the wait; success is
  // judged afterwards from `outcome` and `created`.
  bool done = false;
  HRESULT outcome = E_FAIL;
  T* created = nullptr;  // one reference, when done and succeeded
  // Releases an object nobody collected, for instance one that arrived after the wait was
  // abandoned. The normal path empties `created` with std::exchange, so nothing is released twice.
  ~Creation() {
    if (created) created->Release();
  }
};

class WebView2Window final : public WebView {
 public:
  explicit WebView2Window(const WindowOptions& options) : options_(options) {}
  ~WebView2Window() override;

  bool open(CreateEnvironmentFn createEnvironment);

  void setFixedSize(int width, int height) override;
  void bind(const std::string& name, BoundFn fn) override;
  void resolve(const std::string& seq, bool ok, const std::string& json) override;
  void navigate(const std::string& url) override;
  void run() override;
  void dispatch(std::function<void()> fn) override;
  void eval(const std::string& js) override;
  void terminate() override;
  void* nativeHandle() override { return hwnd_; }

 private:
  static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT onMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  bool createWindow();
  bool createEnvironment(CreateEnvironmentFn createFn, Com<ICoreWebView2Environment>& env);
  bool createController(ICoreWebView2Environment* env);
  void configure();
  void addDocumentScript(const std::string& script);
  HRESULT onWebMessage(ICoreWebView2WebMessageReceivedEventArgs* args);
  HRESULT onNavigationStarting(ICoreWebView2NavigationStartingEventArgs* args);
  void runQueued();
  void fitBrowser();
  void place();

  WindowOptions options_;
  bool fixedSize_ = false;
  HWND hwnd_ = nullptr;
  std::atomic<HWND> postTarget_{nullptr};  // read by other threads in dispatch()
  // Tells WM_DESTROY whether the destructor or the player is closing the window.
  bool destroying_ = false;
  Com<ICoreWebView2Controller> controller_;
  Com<ICoreWebView2> webview_;
  // Document scripts whose registration has not completed; navigate() waits for it to reach zero.
  int pendingScripts_ = 0;
  std::map<std::string, BoundFn> bindings_;
  TaskQueue queue_;
};

// The flag comes first because DestroyWindow sends WM_DESTROY before it returns, and that case
// would otherwise post a WM_QUIT that ends the thread's next loop. The browser is closed and its
// pointers released while its parent window still exists. After a failed open(), or once the
// player has closed the window, the null checks skip what is not there.
WebView2Window::~WebView2Window() {
  destroying_ = true;
  if (controller_) controller_->Close();
  webview_.reset();
  controller_.reset();
  if (hwnd_) DestroyWindow(hwnd_);
}

// Each step needs the one before: the controller is created inside hwnd_, and configure() uses
// both controller_ and webview_. On failure the half-built object is left for its destructor to
// clean up.
bool WebView2Window::open(CreateEnvironmentFn createFn) {
  if (!createWindow()) return false;
  Com<ICoreWebView2Environment> env;
  if (!createEnvironment(createFn, env) || !createController(env.get())) return false;
  configure();
  // Showing activates the window, and WM_ACTIVATE gives the page the focus.
  ShowWindow(hwnd_, SW_SHOW);
  // Paints at once instead of waiting for the message loop, which the caller has not started yet.
  UpdateWindow(hwnd_);
  return true;
}

bool WebView2Window::createWindow() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = windowProc;
  wc.hInstance = instance;
  wc.lpszClassName = kWindowClass;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // The page's own night colour, so that nothing white shows before it paints.
  wc.hbrBackground = CreateSolidBrush(kNightColour);
  wc.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                           GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                                           LR_DEFAULTCOLOR));
  wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  RegisterClassExW(&wc);  // a second window finds the class already there

  const std::wstring title = widen(options_.title);
  // Made with its final style and size (the launcher's window is never
  // resized) and placed before it is shown: nothing restyles or moves in view.
  fixedSize_ = true;
  hwnd_ = CreateWindowExW(0, kWindowClass, title.c_str(), windowStyle(true), CW_USEDEFAULT,
                          CW_USEDEFAULT, options_.width, options_.height, nullptr, nullptr,
                          instance, this);
  if (!hwnd_) return false;
  // A copy for dispatch(), since hwnd_ is a plain field that the window's thread changes.
  postTarget_ = hwnd_;
  place();
  return true;
}

bool WebView2Window::createEnvironment(CreateEnvironmentFn createFn,
                                       Com<ICoreWebView2Environment>& env) {
  auto state = std::make_shared<Creation<ICoreWebView2Environment>>();
  // The lambda holds `state` by shared pointer and not `this`, so a late completion touches only
  // the shared record. The handler's first reference is released when `handler` goes out of scope.
  Owned handler(EnvironmentCompleted::make([state](HRESULT hr, ICoreWebView2Environment* made) {
    state->outcome = hr;
    if (SUCCEEDED(hr) && made) {
      // QueryInterface adds the reference that `created` owns; `made` itself is only lent for the
      // call. If it fails, `created` stays null and is caught after the wait.
      made->QueryInterface(kIidEnvironment, reinterpret_cast<void**>(&state->created));
    }
    state->done = true;
    return S_OK;
  }));
  const std::wstring profile = widen(options_.profileDir);
  const HRESULT started = createFn(
      true, kInstalledRuntime, profile.empty() ? nullptr : profile.c_str(), nullptr, handler.get());
  // A failed start is tested first, because then no completion may ever come and the wait could
  // hang.
  if (FAILED(started) || !pumpUntil([&] { return state->done; })) return false;
  if (FAILED(state->outcome) || !state->created) return false;
  *env.put() = std::exchange(state->created, nullptr);
  return true;
}

bool WebView2Window::createController(ICoreWebView2Environment* env) {
  auto state = std::make_shared<Creation<ICoreWebView2Controller>>();
  Owned handler(ControllerCompleted::make([state](HRESULT hr, ICoreWebView2Controller* made) {
    state->outcome = hr;
    if (SUCCEEDED(hr) && made) {
      made->QueryInterface(kIidController, reinterpret_cast<void**>(&state->created));
    }
    state->done = true;
    return S_OK;
  }));
  if (FAILED(env->CreateCoreWebView2Controller(hwnd_, handler.get())) ||
      !pumpUntil([&] { return state->done; })) {
    return false;
  }
  if (FAILED(state->outcome) || !state->created) return false;
  *controller_.put() = std::exchange(state->created, nullptr);
  // webview_ is filled by the call on the left and tested on the right, so a success code with a
  // null pointer still counts as failure.
  return SUCCEEDED(controller_->get_CoreWebView2(webview_.put())) && webview_;
}

// Runs before the first navigate(), so the first page already meets the message handler, the
// origin check and the bridge script.
void WebView2Window::configure() {
  Com<ICoreWebView2Settings> settings;
  if (SUCCEEDED(webview_->get_Settings(settings.put())) && settings) {
    settings->put_AreDevToolsEnabled(options_.developerMode);
    settings->put_AreDefaultContextMenusEnabled(options_.developerMode);
  }
  // One token serves both registrations, and the second overwrites the first; neither handler is
  // removed individually, as both go with the browser.
  EventRegistrationToken token{};
  Owned messages(
      WebMessageReceived::make([this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* a) {
        return onWebMessage(a);
      }));
  webview_->add_WebMessageReceived(messages.get(), &token);
  Owned navigation(
      NavigationStarting::make([this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* a) {
        return onNavigationStarting(a);
      }));
  webview_->add_NavigationStarting(navigation.get(), &token);
  addDocumentScript(pageBridgeScript(kPost));
  // WM_SIZE messages that came before the controller existed were ignored, so the first bounds are
  // set here.
  fitBrowser();
  controller_->put_IsVisible(TRUE);
}

void WebView2Window::addDocumentScript(const std::string& script) {
  // Counted before the call so that the completion always has something to take off. With the
  // bridge script and two binds, the count can reach 3, and navigate() pumps until the completions
  // bring it to 0.
  ++pendingScripts_;
  Owned handler(AddScriptCompleted::make([this](HRESULT, LPCWSTR) {
    --pendingScripts_;
    return S_OK;
  }));
  const std::wstring wide = widen(script);
  if (FAILED(webview_->AddScriptToExecuteOnDocumentCreated(wide.c_str(), handler.get()))) {
    // No completion follows a call that failed to start, so its count is taken back here;
    // otherwise navigate() would wait for ever.
    --pendingScripts_;
  }
}

// A message like {"id":7,"method":"play","params":["a"]} calls the function bound as `play` with
// seq 7 and params ["a"], both as JSON text. Malformed messages are dropped without an answer,
// since they may have no id to answer to. An exception from a bound function is turned into an
// error code by Handler::Invoke.
HRESULT WebView2Window::onWebMessage(ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR source = nullptr;
  args->get_Source(&source);
  // Only our own page may call native code: a page from anywhere else that
  // somehow got into the window must not reach the launcher's functions.
  if (!sameOrigin(takeCoString(source), options_.allowedOrigin)) return S_OK;
  LPWSTR text = nullptr;
  if (FAILED(args->TryGetWebMessageAsString(&text))) return S_OK;
  const std::string body = takeCoString(text);
  // Nesting is checked on the raw text, before a tree is built from it.
  if (!jsonNestingWithin(body)) return S_OK;
  // With exceptions off, bad JSON gives a discarded value, which the is_object() test below
  // rejects.
  const auto message = nlohmann::json::parse(body, nullptr, false);
  if (!message.is_object() || !message.contains("id") || !message.contains("method")) return S_OK;
  // dump() keeps the id as JSON text, so a string id retains its quotes and can be put straight
  // into the script that resolve() builds.
  const std::string seq = message["id"].dump();
  const auto method = message["method"];
  // Missing params count as an empty argument list; params that are present but not an array are
  // refused below.
  const auto params = message.value("params", nlohmann::json::array());
  auto it = method.is_string() ? bindings_.find(method.get<std::string>()) : bindings_.end();
  if (it == bindings_.end() || !params.is_array()) {
    resolve(seq, false, nlohmann::json("função desconhecida").dump());
    return S_OK;
  }
  it->second(seq, params.dump());
  return S_OK;
}

// Addresses passed to navigate() come through here as well, so they must lie within allowedOrigin
// or the launcher's own page is cancelled.
HRESULT WebView2Window::onNavigationStarting(ICoreWebView2NavigationStartingEventArgs* args) {
  LPWSTR uri = nullptr;
  args->get_Uri(&uri);
  // The window shows the launcher's page and nothing else; outside addresses
  // open in the player's browser through the page's own links.
  if (!sameOrigin(takeCoString(uri), options_.allowedOrigin)) args->put_Cancel(TRUE);
  return S_OK;
}

void WebView2Window::setFixedSize(int width, int height) {
  // createWindow() already sets fixedSize_, so a first call with the size from the options changes
  // nothing.
  if (fixedSize_ && width == options_.width && height == options_.height) return;
  fixedSize_ = true;
  options_.width = width;
  options_.height = height;
  // The style is replaced as a whole, so WS_VISIBLE is carried over from the current one. place()
  // then applies the new frame through SWP_FRAMECHANGED.
  SetWindowLongPtrW(hwnd_, GWL_STYLE,
                    windowStyle(true) | (GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_VISIBLE));
  place();
}

void WebView2Window::place() {
  const RECT r = centredWindowRect(hwnd_, options_.width, options_.height, fixedSize_);
  SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void WebView2Window::bind(const std::string& name, BoundFn fn) {
  // Binding a name again replaces the earlier function.
  bindings_[name] = std::move(fn);
  const std::string script = pageBindingScript(name);
  addDocumentScript(script);
  eval(script);  // the page already shown gets the function too
}

// Both texts go into the script as source, unescaped, so they must be valid JSON. Seq 7, ok and
// {"a":1} end in settle(7,true,{"a":1}); an empty `json` becomes null. The `&&` makes the script
// do nothing in a page without the bridge.
void WebView2Window::resolve(const std::string& seq, bool ok, const std::string& json) {
  const std::string script = "window.__vdh && window.__vdh.settle(" + seq + "," +
                             (ok ? "true" : "false") + "," + (json.empty() ? "null" : json) + ")";
  dispatch([this, script] { eval(script); });
}

void WebView2Window::navigate(const std::string& url) {
  // The page's script functions must exist before its first script runs.
  if (!pumpUntil([this] { return pendingScripts_ <= 0; })) return;
  webview_->Navigate(widen(url).c_str());
}

void WebView2Window::run() {
  MSG msg;
  // The null window filter also takes messages of WebView2's own windows on this thread, through
  // which its callbacks arrive. `> 0` stops on WM_QUIT (0) and on an error (-1).
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void WebView2Window::dispatch(std::function<void()> fn) {
  // One message wakes the loop for the whole queue, which runQueued() empties:
  // a message per closure could fill Windows' 10,000-message queue while the
  // UI thread waits. Fails once the window is gone; the loop has ended then.
  if (queue_.post(std::move(fn))) PostMessageW(postTarget_.load(), kDispatchMessage, 0, 0);
}

void WebView2Window::runQueued() {
  queue_.runPending();
}

void WebView2Window::eval(const std::string& js) {
  if (!webview_) return;
  // ExecuteScript is asynchronous and its result is dropped; answers from the page come as web
  // messages instead.
  Owned handler(ExecuteScriptCompleted::make([](HRESULT, LPCWSTR) { return S_OK; }));
  webview_->ExecuteScript(widen(js).c_str(), handler.get());
}

void WebView2Window::terminate() {
  // WM_QUIT goes to the calling thread's queue, so this ends run() only when called on the
  // window's thread.
  PostQuitMessage(0);
}

void WebView2Window::fitBrowser() {
  if (!controller_) return;
  RECT r{};
  GetClientRect(hwnd_, &r);
  controller_->put_Bounds(r);
}

LRESULT CALLBACK WebView2Window::windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // CreateWindowExW passes `this` along, and WM_NCCREATE is where it can be stored. Messages sent
  // before that find no object and get the default handling.
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<WebView2Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  return self->onMessage(hwnd, msg, wp, lp);
}

// Takes the handle as a parameter because messages already arrive while CreateWindowExW runs,
// before hwnd_ is set.
LRESULT WebView2Window::onMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case kDispatchMessage:
      runQueued();
      return 0;
    case WM_SIZE:
      fitBrowser();
      break;
    case WM_MOVE:
    case WM_MOVING:
      // Popups and accessibility follow the window only when told it moved.
      if (controller_) controller_->NotifyParentWindowPositionChanged();
      break;
    case WM_ACTIVATE:
      // The low word holds the activation state; the high word tells whether the window is
      // minimised, so `wp` must not be compared whole.
      if (LOWORD(wp) != WA_INACTIVE && controller_) controller_->MoveFocus(kMoveFocusProgrammatic);
      break;
    case WM_DPICHANGED: {
      // Windows suggests a rectangle suited to the new DPI. Applying it leads to WM_SIZE when the
      // size changes, which refits the browser.
      const RECT* r = reinterpret_cast<const RECT*>(lp);
      SetWindowPos(hwnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY: {
      // Keeps the destructor from destroying the window a second time. With the stored pointer
      // cleared as well, the last messages, WM_NCDESTROY among them, no longer reach this object.
      hwnd_ = nullptr;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      // The loop ends when the player closes the window.
      if (!destroying_) PostQuitMessage(0);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

std::unique_ptr<WebView> createWebView2Window(const WindowOptions& options) {
  // A static initialiser runs once per process, and here before the first window is made, because
  // DPI awareness has to be settled before windows exist.
  static const bool dpiAware = (becomeDpiAware(), true);
  (void)dpiAware;
  CreateEnvironmentFn createEnvironment = loadRuntime();
  if (!createEnvironment) return nullptr;
  auto window = std::make_unique<WebView2Window>(options);
  if (!window->open(createEnvironment)) return nullptr;
  return window;
}

}  // namespace vdh::win
