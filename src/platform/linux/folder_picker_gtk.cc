#include <gtk/gtk.h>

#include "platform/linux/desktop_linux.h"
#include "ports/desktop.h"

namespace vdh {

namespace {

struct Pedido {
  GtkWindow* owner = nullptr;
  std::function<void(std::string)> done;
};

void onResponse(GtkDialog* dialog, gint response, gpointer data) {
  auto* pedido = static_cast<Pedido*>(data);
  std::string chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      chosen = name;
      g_free(name);
    }
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
  pedido->done(chosen);
  delete pedido;
}

// Runs on the GTK main thread: GTK is single-threaded. The dialog is modal to
// the window but not run in a nested loop, so the page keeps being served.
gboolean showPicker(gpointer data) {
  auto* pedido = static_cast<Pedido*>(data);
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      kFolderPickerPrompt, pedido->owner, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancelar",
      GTK_RESPONSE_CANCEL, "_Escolher", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_file_chooser_set_create_folders(GTK_FILE_CHOOSER(dialog), TRUE);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(onResponse), pedido);
  gtk_widget_show(dialog);
  return G_SOURCE_REMOVE;
}

}  // namespace

void LinuxDesktop::pickFolder(void* owner, std::function<void(std::string)> done) {
  // Without GTK running on a display (the web host, a headless session) there
  // is no one to show a dialog to.
  if (gdk_display_get_default() == nullptr) {
    done("");
    return;
  }
  auto* pedido = new Pedido;
  if (owner && GTK_IS_WINDOW(owner)) pedido->owner = GTK_WINDOW(owner);
  pedido->done = std::move(done);
  g_main_context_invoke(nullptr, showPicker, pedido);
}

}  // namespace vdh
