#pragma once
// The small COM helpers the WebView2 window needs: an owning pointer and
// handler objects that forward Invoke to a std::function.

#include <atomic>
#include <functional>
#include <utility>

#include "platform/win32/webview2_abi.h"

namespace vdh::win::wv2 {

// Owns one reference.
template <class T>
class Com {
 public:
  Com() = default;
  ~Com() { reset(); }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For out-parameters that hand over a reference.
  T** put() {
    reset();
    return &p_;
  }
  void reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

// A handler object whose Invoke calls `fn`. The runtime keeps its own
// references, so the object lives by real reference counting.
template <class Iface, const IID& Iid, class... Args>
class Handler final : public Iface {
 public:
  using Fn = std::function<HRESULT(Args...)>;
  // Returned with one reference, which the caller releases after handing it over.
  static Handler* make(Fn fn) { return new Handler(std::move(fn)); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, Iid) || IsEqualIID(riid, IID_IUnknown)) {
      *out = static_cast<Iface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  // The runtime's frames lie below: nothing may unwind into them.
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    try {
      return fn_ ? fn_(args...) : S_OK;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

 private:
  explicit Handler(Fn fn) : fn_(std::move(fn)) {}
  ~Handler() = default;
  std::atomic<ULONG> refs_{1};
  Fn fn_;
};

using EnvironmentCompleted = Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                     kIidEnvironmentCompleted, HRESULT, ICoreWebView2Environment*>;
using ControllerCompleted = Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                    kIidControllerCompleted, HRESULT, ICoreWebView2Controller*>;
using AddScriptCompleted = Handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                                   kIidAddScriptCompleted, HRESULT, LPCWSTR>;
using ExecuteScriptCompleted = Handler<ICoreWebView2ExecuteScriptCompletedHandler,
                                       kIidExecuteScriptCompleted, HRESULT, LPCWSTR>;
using WebMessageReceived =
    Handler<ICoreWebView2WebMessageReceivedEventHandler, kIidWebMessageReceived, ICoreWebView2*,
            ICoreWebView2WebMessageReceivedEventArgs*>;
using NavigationStarting =
    Handler<ICoreWebView2NavigationStartingEventHandler, kIidNavigationStarting, ICoreWebView2*,
            ICoreWebView2NavigationStartingEventArgs*>;

// Takes over the handler's creation reference once the runtime holds its own.
template <class H>
class Owned {
 public:
  explicit Owned(H* h) : h_(h) {}
  ~Owned() { h_->Release(); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  H* get() const { return h_; }

 private:
  H* h_;
};

}  // namespace vdh::win::wv2
