#include "shell/launch_focus.h"

#include <gdk/gdkwayland.h>

namespace quinar::shell {

void present_for_launch(GtkWindow* window, const char* startup_id, guint32 time) {
  if (!gtk_widget_get_visible(GTK_WIDGET(window))) return;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  // On Wayland the next focus request activates the window with the token.
  if (GDK_IS_WAYLAND_DISPLAY(display)) gdk_wayland_display_set_startup_notification_id(display, startup_id);
  // On X11 this sets _NET_STARTUP_ID and ends the launch's feedback.
  gtk_window_set_startup_id(window, startup_id);
  gtk_window_present_with_time(window, time);
}

}  // namespace quinar::shell
