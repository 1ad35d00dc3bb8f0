#include "web_module/view/page_visibility.h"

namespace quinar::web::view {

namespace {

gboolean on_unmap(GtkWidget*, GdkEvent*, gpointer view) {
  gtk_widget_hide(GTK_WIDGET(view));
  return FALSE;
}

gboolean on_map(GtkWidget* window, GdkEvent*, gpointer view) {
  gtk_widget_show(GTK_WIDGET(view));
  // Hiding the view took the keyboard from it: the page has it back.
  if (!gtk_window_get_focus(GTK_WINDOW(window))) gtk_widget_grab_focus(GTK_WIDGET(view));
  return FALSE;
}

}  // namespace

void hide_page_while_unmapped(GtkWindow* window, WebKitWebView* view) {
  g_signal_connect_object(window, "unmap-event", G_CALLBACK(on_unmap), view, GConnectFlags(0));
  g_signal_connect_object(window, "map-event", G_CALLBACK(on_map), view, GConnectFlags(0));
}

}  // namespace quinar::web::view
