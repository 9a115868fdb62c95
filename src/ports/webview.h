#pragma once
// The web-view host: one window showing one page, with script functions bound
// to native callbacks and a message loop that runs posted closures in order.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vdh {

struct WindowOptions {
  std::string title = "Q4 Vordhelm";
  int width = 1100;
  int height = 660;
  std::string profileDir;  // browser data folder
  bool developerMode = false;
  std::string allowedOrigin;  // the only origin the view may show, e.g. http://127.0.0.1:4711
};

class WebView {
 public:
  // A page called a bound function: `seq` identifies the call for resolve(),
  // `argsJson` is the JSON array of its arguments.
  using BoundFn = std::function<void(const std::string& seq, const std::string& argsJson)>;

  virtual ~WebView() = default;  // destroys the window
  virtual void setFixedSize(int width, int height) = 0;
  virtual void bind(const std::string& name, BoundFn fn) = 0;
  // Answers a call: ok resolves the promise with `json`, else rejects it with it.
  // Safe from any thread; the answer is posted to the UI thread.
  virtual void resolve(const std::string& seq, bool ok, const std::string& json) = 0;
  virtual void navigate(const std::string& url) = 0;
  virtual void run() = 0;
  virtual void dispatch(std::function<void()> fn) = 0;  // any thread, posting order kept
  virtual void eval(const std::string& js) = 0;         // UI thread only
  virtual void terminate() = 0;                         // UI thread only
  virtual void* nativeHandle() = 0;
};

// Creates the host's window; null when the web engine cannot start.
using WebViewFactory = std::function<std::unique_ptr<WebView>(const WindowOptions&)>;

}  // namespace vdh
