#include "shell/launch_focus.h"

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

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

guint32 x11_time_now(GdkDisplay* display) {
  if (!display || !GDK_IS_X11_DISPLAY(display)) return GDK_CURRENT_TIME;
  // A property changed on a window of our own; the server stamps its
  // answer. An input-only window, never shown.
  GdkWindowAttr attributes{};
  attributes.wclass = GDK_INPUT_ONLY;
  attributes.window_type = GDK_WINDOW_TOPLEVEL;
  attributes.event_mask = GDK_PROPERTY_CHANGE_MASK;
  GdkWindow* window =
      gdk_window_new(gdk_screen_get_root_window(gdk_display_get_default_screen(display)), &attributes, GDK_WA_NOREDIR);
  if (!window) return GDK_CURRENT_TIME;
  const guint32 time = gdk_x11_get_server_time(window);
  gdk_window_destroy(window);
  return time;
}

}  // namespace quinar::shell
