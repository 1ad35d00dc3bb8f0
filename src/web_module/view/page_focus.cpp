#include "web_module/view/page_focus.h"

namespace quinar::web::view {

namespace {

// GTK takes the focus from a widget it hides, leaving the window with none:
// keys would reach neither the bar nor the page.
void on_hide(GtkWidget* bar, gpointer view) {
  GtkWidget* top = gtk_widget_get_toplevel(bar);
  if (!GTK_IS_WINDOW(top)) return;
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(top));
  if (!focus || focus == bar || gtk_widget_is_ancestor(focus, bar)) gtk_widget_grab_focus(GTK_WIDGET(view));
}

}  // namespace

void return_focus_to_page(GtkWidget* bar, WebKitWebView* view) {
  g_signal_connect_object(bar, "hide", G_CALLBACK(on_hide), view, GConnectFlags(0));
}

}  // namespace quinar::web::view
