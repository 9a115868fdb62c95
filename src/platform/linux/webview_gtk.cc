/*
 * Shows a web view in a top-level window and connects the page's script to native functions. A
 * call arrives as a posted string, passes the origin check in onScriptMessage, is parsed by onCall
 * and reaches the function registered with bind. Its answer returns through resolve, which queues
 * a script to run on the GTK thread. Pending idle sources share that queue, so it can outlive the
 * window. Once the window is destroyed its widget pointers are null, and the methods that test
 * them do nothing.
 */
#include "platform/linux/webview_gtk.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <map>
#include <memory>

#include "base/json.h"
#include "base/json_depth.h"
#include "base/task_queue.h"
#include "platform/linux/window_icons.h"
#include "ports/page_bridge.h"

namespace vdh {

namespace {

// WebKit's message handler "vdh" carries the page's calls to the native side.
const char* const kPost = "function (m) { window.webkit.messageHandlers.vdh.postMessage(m); }";

// Closures posted from any thread run on the GTK thread, one per idle turn, in
// posting order; the idle source holds the queue, as the window may go first.
gboolean runOneQueued(gpointer queue) {
  // The zero wait keeps the GTK loop from blocking here. A source stays installed while it finds
  // tasks and removes itself on the first turn that runs none.
  return (*static_cast<std::shared_ptr<TaskQueue>*>(queue))->runNext(std::chrono::nanoseconds(0))
             ? G_SOURCE_CONTINUE
             : G_SOURCE_REMOVE;
}

void postToUi(const std::shared_ptr<TaskQueue>& queue, std::function<void()> fn) {
  // A closed queue refuses the task, and then no idle source is added.
  if (!queue->post(std::move(fn))) return;
  // The source gets its own heap-held shared_ptr, which GLib deletes through the callback below
  // when the source is removed.
  g_idle_add_full(G_PRIORITY_DEFAULT, &runOneQueued, new std::shared_ptr<TaskQueue>(queue),
                  [](gpointer p) { delete static_cast<std::shared_ptr<TaskQueue>*>(p); });
}

bool onOrigin(const std::string& origin, const std::string& uri) {
  if (origin.empty()) return true;
  if (uri.compare(0, origin.size(), origin) != 0) return false;
  if (uri.size() == origin.size()) return true;
  char next = uri[origin.size()];
  return next == '/' || next == '?' || next == '#';
}

GList* iconList() {
  GList* list = nullptr;
  for (const auto& f : embeddedIcons()) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) continue;
    bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(f.data.data()),
                                      f.data.size(), nullptr) &&
              gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    // The loader owns its pixbuf, so the list takes a reference of its own before the loader is
    // released. An image that cannot be decoded is left out.
    if (pixbuf) list = g_list_append(list, g_object_ref(pixbuf));
    g_object_unref(loader);
  }
  return list;
}

class GtkWebView final : public WebView {
 public:
  // The view must exist first, because createWindow puts it into the window.
  explicit GtkWebView(const WindowOptions& options) : options_(options) {
    createView();
    createWindow();
  }

  // What is still queued would reach a dead window.
  ~GtkWebView() override {
    queue_->close(TaskQueue::Close::Discard);
    // This emits "destroy", so onDestroy runs while the members are still alive. After the user
    // has closed the window the pointer is already null, and nothing is destroyed twice.
    if (window_) gtk_widget_destroy(window_);
  }

  void setFixedSize(int width, int height) override {
    if (!window_) return;
    // The size is requested for the view, not the window, so the page area gets these dimensions
    // and any decoration comes on top.
    gtk_widget_set_size_request(GTK_WIDGET(view_), width, height);
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    centre(width, height);
  }

  // Binding a name again replaces its function. The user script serves documents loaded later, and
  // onCall looks the function up by name on each call.
  void bind(const std::string& name, BoundFn fn) override {
    bindings_[name] = std::move(fn);
    std::string js = pageBindingScript(name);
    addUserScript(js);
    eval(js);  // a page already shown gets the function too
  }

  // Settles the page's pending call `seq`. The id is dumped as a JSON string so that quotes in it
  // stay harmless, but `json` is pasted in as it is and must be a valid expression. With "7", true
  // and "[1]" the script ends in settle("7",true,[1]); an empty `json` becomes undefined.
  void resolve(const std::string& seq, bool ok, const std::string& json) override {
    std::string js = "window.__vdh && window.__vdh.settle(" + Json(seq).dump() + "," +
                     (ok ? "true" : "false") + "," + (json.empty() ? "undefined" : json) + ")";
    // Going through the queue lets a bound function answer from another thread. Capturing `this`
    // relies on the queue being closed, with its tasks discarded, before the object goes.
    dispatch([this, js] { eval(js); });
  }

  void navigate(const std::string& url) override {
    if (view_) webkit_web_view_load_uri(view_, url.c_str());
  }
  void run() override { gtk_main(); }
  void dispatch(std::function<void()> fn) override { postToUi(queue_, std::move(fn)); }

  void eval(const std::string& js) override {
    if (!view_) return;
    // No callback is given, so the script's result and any error it throws are dropped.
    webkit_web_view_evaluate_javascript(view_, js.c_str(), static_cast<gssize>(js.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  }

  void terminate() override {
    // gtk_main_quit is valid only inside a running loop, and the window can also be destroyed when
    // none runs.
    if (gtk_main_level() > 0) gtk_main_quit();
  }

  void* nativeHandle() override { return window_; }

 private:
  void createView() {
    WebKitWebsiteDataManager* data =
        options_.profileDir.empty()
            ? webkit_website_data_manager_new_ephemeral()
            : webkit_website_data_manager_new("base-data-directory", options_.profileDir.c_str(),
                                              "base-cache-directory",
                                              (options_.profileDir + "/cache").c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    content_ = webkit_user_content_manager_new();
    // The context and content manager can be set only at construction, hence g_object_new with
    // properties.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                         "user-content-manager", content_, nullptr));
    g_object_unref(context);
    g_object_unref(content_);  // the view keeps it

    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_developer_extras(settings, options_.developerMode);
    // The page is light; without this, machines with no usable GL (virtual
    // displays, remote sessions) show an empty window.
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    g_signal_connect(view_, "context-menu", G_CALLBACK(&GtkWebView::onContextMenu), this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkWebView::onDecidePolicy), this);
    // Connected before the handler is registered, so that no message can arrive without a
    // receiver.
    g_signal_connect(content_, "script-message-received::vdh",
                     G_CALLBACK(&GtkWebView::onScriptMessage), this);
    webkit_user_content_manager_register_script_message_handler(content_, "vdh");
    // Added before any script from bind, so it runs ahead of them at document start.
    addUserScript(pageBridgeScript(kPost));
  }

  void createWindow() {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), options_.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), options_.width, options_.height);
    GList* icons = iconList();
    gtk_window_set_icon_list(GTK_WINDOW(window_), icons);
    // The window holds its own references to the icons, so the list and ours are released here.
    g_list_free_full(icons, g_object_unref);
    // The window takes ownership of the view, which is why both pointers are cleared together in
    // onDestroy.
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(window_, "destroy", G_CALLBACK(&GtkWebView::onDestroy), this);
    g_signal_connect(window_, "focus-in-event", G_CALLBACK(&GtkWebView::onFocusIn), this);
    centre(options_.width, options_.height);
    gtk_widget_show_all(window_);
    gtk_widget_grab_focus(GTK_WIDGET(view_));
  }

  // The script runs in the top frame only, before the page's own scripts, on each document loaded
  // from then on.
  void addUserScript(const std::string& js) {
    WebKitUserScript* script =
        webkit_user_script_new(js.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, script);
    webkit_user_script_unref(script);
  }

  void centre(int width, int height) {
    GdkDisplay* display = gtk_widget_get_display(window_);
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // Some displays name no primary monitor; the first one is used then, and with none at all the
    // window stays where it is.
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return;
    GdkRectangle screen;
    gdk_monitor_get_geometry(monitor, &screen);
    // The monitor's own offset counts: on one that starts at x 1920 and is 1920 wide, an 800 wide
    // window goes to 1920 + 560 = 2480.
    gtk_window_move(GTK_WINDOW(window_), screen.x + (screen.width - width) / 2,
                    screen.y + (screen.height - height) / 2);
  }

  void onCall(const std::string& message) {
    // Nesting depth is limited before the text is parsed. Parsing is told not to throw, so
    // malformed text gives a value that fails is_object. A message without a string id is dropped,
    // as there is no call to answer.
    if (!jsonNestingWithin(message)) return;
    Json call = Json::parse(message, nullptr, false);
    if (!call.is_object() || !call.contains("id") || !call["id"].is_string()) return;
    std::string seq = call["id"].get<std::string>();
    std::string method = call.value("method", "");
    // Missing or non-array parameters become an empty array, so bound functions receive array text
    // in every case.
    Json params =
        call.contains("params") && call["params"].is_array() ? call["params"] : Json::array();
    auto it = bindings_.find(method);
    if (it == bindings_.end()) {
      // An unknown name is answered with a failure, so the page's call does not stay pending.
      resolve(seq, false, Json(unknownFunctionText(method)).dump());
      return;
    }
    it->second(seq, params.dump());
  }

  static void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                              gpointer self) {
    auto* w = static_cast<GtkWebView*>(self);
    // Only the page of our own loopback origin may call native code.
    const char* uri = w->view_ ? webkit_web_view_get_uri(w->view_) : nullptr;
    if (!uri || !onOrigin(w->options_.allowedOrigin, uri)) return;
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    // The returned text belongs to the caller and has to be freed once copied.
    gchar* text = jsc_value_to_string(value);
    std::string message = text ? text : "";
    g_free(text);
    w->onCall(message);
  }

  // The view shows our own origin and nothing else: other addresses and new windows are refused.
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self) {
    // Must come before the cast below, since a response decision is a different type. FALSE leaves
    // the choice to WebKit's default.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* w = static_cast<GtkWebView*>(self);
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || !uri ||
        !onOrigin(w->options_.allowedOrigin, uri)) {
      webkit_policy_decision_ignore(decision);
      // TRUE tells WebKit that the decision has been made here.
      return TRUE;
    }
    return FALSE;
  }

  static gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                gpointer self) {
    // TRUE suppresses the menu, so it appears in developer mode only.
    return !static_cast<GtkWebView*>(self)->options_.developerMode;
  }

  static gboolean onFocusIn(GtkWidget*, GdkEvent*, gpointer self) {
    auto* w = static_cast<GtkWebView*>(self);
    if (w->view_) gtk_widget_grab_focus(GTK_WIDGET(w->view_));
    return FALSE;
  }

  // The player closed the window: the view goes with it and the loop ends.
  static void onDestroy(GtkWidget*, gpointer self) {
    auto* w = static_cast<GtkWebView*>(self);
    // Cleared first, so that later calls through eval, navigate or setFixedSize do not touch
    // destroyed widgets.
    w->window_ = nullptr;
    w->view_ = nullptr;
    w->queue_->close(TaskQueue::Close::Discard);
    w->terminate();
  }

  WindowOptions options_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  // Not owned: the view's reference keeps it alive.
  WebKitUserContentManager* content_ = nullptr;
  std::map<std::string, BoundFn> bindings_;
  std::shared_ptr<TaskQueue> queue_ = std::make_shared<TaskQueue>();
};

}  // namespace

std::unique_ptr<WebView> createGtkWebView(const WindowOptions& options) {
  // Unlike gtk_init, this reports a missing display instead of ending the process.
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  return std::make_unique<GtkWebView>(options);
}

}  // namespace vdh
