#include "web_module/keys/window_keys.h"

#include "web_module/keys/browser_keys.h"

namespace quinar::web::keys {

namespace {

constexpr char kDataKey[] = "quinar-window-keys";

struct WindowKeys {
  WebKitWebView* view;
  find::FindBar* find_bar;
};

// Connected after GTK's own handler, which offers the key to mnemonics, the
// focused widget and its parents: this runs only for keys all of them left.
gboolean on_key(GtkWidget* window, GdkEventKey* event, gpointer view) {
  const auto& keys = *static_cast<WindowKeys*>(g_object_get_data(G_OBJECT(view), kDataKey));
  const auto mods = event->state;
  const BrowserKey key = browser_key({.keyval = event->keyval,
                                      .ctrl = (mods & GDK_CONTROL_MASK) != 0,
                                      .shift = (mods & GDK_SHIFT_MASK) != 0,
                                      .alt = (mods & GDK_MOD1_MASK) != 0,
                                      .meta = (mods & (GDK_META_MASK | GDK_SUPER_MASK)) != 0});
  switch (key) {
    case BrowserKey::kNone:
      return FALSE;
    case BrowserKey::kBack:
    case BrowserKey::kForward:
      // With the page focused, the page script has stepped already: WebKit
      // hands some of these keys back even when the page's step follows.
      if (gtk_widget_has_focus(GTK_WIDGET(keys.view))) return FALSE;
      if (key == BrowserKey::kBack && webkit_web_view_can_go_back(keys.view)) webkit_web_view_go_back(keys.view);
      if (key == BrowserKey::kForward && webkit_web_view_can_go_forward(keys.view)) {
        webkit_web_view_go_forward(keys.view);
      }
      return TRUE;
    case BrowserKey::kFind:
      keys.find_bar->open();
      return TRUE;
    case BrowserKey::kFindNext:
      keys.find_bar->next();
      return TRUE;
    case BrowserKey::kFindPrevious:
      keys.find_bar->previous();
      return TRUE;
    case BrowserKey::kCloseWindow:
      // As the window's close button: the same delete event, the same save.
      gtk_window_close(GTK_WINDOW(window));
      return TRUE;
  }
  return FALSE;
}

}  // namespace

void install_window_keys(GtkWindow* window, WebKitWebView* view, find::FindBar* find_bar) {
  auto* keys = new WindowKeys{view, find_bar};
  g_object_set_data_full(G_OBJECT(view), kDataKey, keys, [](gpointer p) { delete static_cast<WindowKeys*>(p); });
  // Tied to the view: the handler on the window goes when the view does.
  g_signal_connect_object(window, "key-press-event", G_CALLBACK(on_key), view, G_CONNECT_AFTER);
}

}  // namespace quinar::web::keys
