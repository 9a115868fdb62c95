/*
 * Prints the message to standard error, then blocks on a modal GTK error box; without a usable
 * display the printed line is all.
 */
#include <gtk/gtk.h>

#include <cstdio>

#include "platform/linux/desktop_linux.h"

namespace vdh {

void LinuxDesktop::fatalMessage(const std::string& text) {
  // Also on standard error: the message survives when nobody sees the screen.
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  if (!gtk_init_check(nullptr, nullptr)) return;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Q4 Vordhelm");
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_dialog_run(GTK_DIALOG(dialog));
  // The pending events are drained afterwards so that the box leaves the screen before returning.
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
}

}  // namespace vdh
