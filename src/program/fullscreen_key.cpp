#include "program/fullscreen_key.h"

namespace quinar {

namespace {

constexpr guint kHeldModifiers =
    GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_HYPER_MASK | GDK_META_MASK;

gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer) {
  GdkWindow* surface = gtk_widget_get_window(widget);
  const bool fullscreen = surface && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN);
  switch (fullscreen_key(event->keyval, GdkModifierType(event->state), fullscreen)) {
    case FullscreenKey::None:
      return FALSE;  // on to the page
    case FullscreenKey::Enter:
      gtk_window_fullscreen(GTK_WINDOW(widget));
      return TRUE;
    case FullscreenKey::Leave:
      // A page's full screen ends with the window's: WebKit follows the
      // window and tells the page.
      gtk_window_unfullscreen(GTK_WINDOW(widget));
      return TRUE;
  }
  return FALSE;
}

}  // namespace

FullscreenKey fullscreen_key(guint keyval, GdkModifierType state, bool fullscreen) {
  if (keyval != GDK_KEY_F11 || (state & kHeldModifiers)) return FullscreenKey::None;
  return fullscreen ? FullscreenKey::Leave : FullscreenKey::Enter;
}

void follow_fullscreen_key(GtkWindow* window) {
  // Before GTK's own handler hands the key to the focused web view.
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key_press), nullptr);
}

}  // namespace quinar
