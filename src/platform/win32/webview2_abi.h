/*
 * Gives the compiler the binary shape of WebView2's COM objects, so that a call through one of
 * these pointers lands on the intended vtable entry. An environment makes a controller, the
 * controller hands out the web view, and the web view gives out its settings and takes scripts and
 * event handlers. Creation and script calls return at once and report later through Invoke on a
 * handler that the host implements. IUnknown takes slots 0 to 2, so the first method declared in
 * each interface is slot 3.
 */
#pragma once
// Our own declarations of the few WebView2 COM interfaces the window uses,
// written from Microsoft's public interface documentation so that the build
// needs no SDK. Each interface lists its slots in vtable order up to the last
// one called; the slots before it that are never called are placeholders.
// No destructors and no overloads here: either would shift the slots.

#include <windows.h>
// windows.h first: unknwn.h relies on its types.
#include <eventtoken.h>
#include <unknwn.h>

namespace vdh::win::wv2 {

// IIDs, each spelled as the documentation gives it.
inline constexpr IID kIidWebView = {
    0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
// The host asks the newly made environment for this id and keeps only the pointer it gets back, so
// the id and the struct's layout must change together.
inline constexpr IID kIidEnvironment = {
    0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
inline constexpr IID kIidController = {
    0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
inline constexpr IID kIidSettings = {
    0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
// The handler ids serve as `const IID&` template arguments. `inline` gives each one a single
// address across the program, so a Handler instantiation is the same type in every source file.
inline constexpr IID kIidEnvironmentCompleted = {
    0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
inline constexpr IID kIidControllerCompleted = {
    0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
inline constexpr IID kIidWebMessageReceived = {
    0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
inline constexpr IID kIidWebMessageArgs = {
    0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49}};
inline constexpr IID kIidAddScriptCompleted = {
    0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
inline constexpr IID kIidExecuteScriptCompleted = {
    0x49511172, 0xcc67, 0x4bca, {0x99, 0x23, 0x13, 0x71, 0x12, 0xf4, 0xc4, 0xcc}};
inline constexpr IID kIidNavigationStarting = {
    0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
inline constexpr IID kIidNavigationStartingArgs = {
    0x5b495469, 0xe119, 0x438a, {0x9b, 0x18, 0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49}};

// MoveFocus below takes its reason as a plain int, so this is an int rather than an enum.
constexpr int kMoveFocusProgrammatic = 0;

struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2Settings;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2NavigationStartingEventArgs;

// Completion and event handlers: one method, Invoke, at slot 3.
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
  // `env` is only lent for the duration of the call. A receiver that wants to keep it takes its
  // own reference, as the host does through QueryInterface, and looks at `result` first.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, ICoreWebView2Environment* env) = 0;
};
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, ICoreWebView2Controller* ctl) = 0;
};
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
  // `id` names the registered script; it is what RemoveScriptToExecuteOnDocumentCreated expects.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, LPCWSTR id) = 0;
};
struct ICoreWebView2ExecuteScriptCompletedHandler : IUnknown {
  // The script's value arrives as JSON text: `1 + 1` gives 2, while a string comes with its
  // quotes.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, LPCWSTR resultJson) = 0;
};
struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};
struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
  // A navigation is refused by calling put_Cancel on `args` before this returns.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2NavigationStartingEventArgs* args) = 0;
};

struct ICoreWebView2Environment : IUnknown {
  // Success here only means that creation has started. The controller, or the reason there is
  // none, comes through the handler, which needs a running message loop on this thread.
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
};

// Slots 3 to 25. On x64 a slot is 8 bytes, so get_CoreWebView2 at slot 25 is read from byte 200 of
// the vtable; one line too many or too few above it would call a neighbour instead.
struct ICoreWebView2Controller : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) = 0;
  // The rectangle is passed by value and is relative to the parent window's client area, not to
  // the screen.
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
  // A placeholder only has to occupy its position, so its empty parameter list need not match the
  // real method. Before calling one, give it its true signature without moving it.
  virtual HRESULT STDMETHODCALLTYPE slot7() = 0;   // get_ZoomFactor
  virtual HRESULT STDMETHODCALLTYPE slot8() = 0;   // put_ZoomFactor
  virtual HRESULT STDMETHODCALLTYPE slot9() = 0;   // add_ZoomFactorChanged
  virtual HRESULT STDMETHODCALLTYPE slot10() = 0;  // remove_ZoomFactorChanged
  virtual HRESULT STDMETHODCALLTYPE slot11() = 0;  // SetBoundsAndZoomFactor
  virtual HRESULT STDMETHODCALLTYPE MoveFocus(int reason) = 0;
  // Slots 13 to 20 are eight single entries, since each event takes one slot to add a handler and
  // one to remove it.
  virtual HRESULT STDMETHODCALLTYPE slot13() = 0;  // focus and accelerator events
  virtual HRESULT STDMETHODCALLTYPE slot14() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot15() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot16() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot17() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot18() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot19() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot20() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot21() = 0;  // get_ParentWindow
  virtual HRESULT STDMETHODCALLTYPE slot22() = 0;  // put_ParentWindow
  virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  // Hands over a reference that the caller must release.
  virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webview) = 0;
};

struct ICoreWebView2Settings : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE slot3() = 0;   // get_IsScriptEnabled
  virtual HRESULT STDMETHODCALLTYPE slot4() = 0;   // put_IsScriptEnabled
  virtual HRESULT STDMETHODCALLTYPE slot5() = 0;   // get_IsWebMessageEnabled
  virtual HRESULT STDMETHODCALLTYPE slot6() = 0;   // put_IsWebMessageEnabled
  virtual HRESULT STDMETHODCALLTYPE slot7() = 0;   // get_AreDefaultScriptDialogsEnabled
  virtual HRESULT STDMETHODCALLTYPE slot8() = 0;   // put_AreDefaultScriptDialogsEnabled
  virtual HRESULT STDMETHODCALLTYPE slot9() = 0;   // get_IsStatusBarEnabled
  virtual HRESULT STDMETHODCALLTYPE slot10() = 0;  // put_IsStatusBarEnabled
  // Slot 11: three for IUnknown and eight placeholders come before it. BOOL is a 4-byte int, so a
  // C++ bool must not replace it in the pointer parameters.
  virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;
};

struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
  // Strings returned through LPWSTR* are allocated by the callee and belong to the caller, who
  // frees them with CoTaskMemFree.
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) = 0;
  // Fails when the page posted something other than a string, such as an object; the host ignores
  // such a message.
  virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) = 0;
};

struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* redirected) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot6() = 0;  // get_RequestHeaders
  virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
};

// Slots 3 to 35, the longest table here. A quick check after an edit:
// AddScriptToExecuteOnDocumentCreated must be slot 27, ExecuteScript 29 and add_WebMessageReceived
// 34.
struct ICoreWebView2 : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) = 0;
  // `token` receives the value that the matching remove call takes, by value, to undo this
  // registration.
  virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(
      ICoreWebView2NavigationStartingEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) = 0;
  // Slots 9 to 26: ten more pairs of event registrations the window does not use.
  virtual HRESULT STDMETHODCALLTYPE slot9() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot10() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot11() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot12() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot13() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot14() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot15() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot16() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot17() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot18() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot19() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot20() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot21() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot22() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot23() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot24() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot25() = 0;
  virtual HRESULT STDMETHODCALLTYPE slot26() = 0;
  // Affects documents created after the registration completes, where the script runs before the
  // page's own. The document already loaded does not get it.
  virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) = 0;
  // Runs in the current document only, so the next navigation loses whatever it defined.
  virtual HRESULT STDMETHODCALLTYPE
  ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE slot30() = 0;  // CapturePreview
  virtual HRESULT STDMETHODCALLTYPE slot31() = 0;  // Reload
  virtual HRESULT STDMETHODCALLTYPE slot32() = 0;  // PostWebMessageAsJson
  virtual HRESULT STDMETHODCALLTYPE slot33() = 0;  // PostWebMessageAsString
  virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(
      ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) = 0;
};

}  // namespace vdh::win::wv2
