#include "web_module/controls/page_fullscreen.h"

namespace quinar::web::controls {

namespace {

// Runs before WebKit's own handling, so the window is not full screen yet.
gboolean on_enter(WebKitWebView*, gpointer hooks) {
  const auto* h = static_cast<const WindowHooks*>(hooks);
  h->page_fullscreen(h->data, true);
  return FALSE;  // WebKit goes on and makes the window full screen
}

gboolean on_leave(WebKitWebView*, gpointer hooks) {
  const auto* h = static_cast<const WindowHooks*>(hooks);
  h->page_fullscreen(h->data, false);
  return FALSE;
}

void connect(WebKitWebView* view, const char* signal, GCallback handler, const WindowHooks& hooks) {
  // The copy lives exactly as long as the handler, which lives as long as the view.
  g_signal_connect_data(
      view, signal, handler, new WindowHooks(hooks),
      [](gpointer data, GClosure*) { delete static_cast<WindowHooks*>(data); }, GConnectFlags(0));
}

}  // namespace

void follow_page_fullscreen(WebKitWebView* view, WindowHooks hooks) {
  if (!hooks.page_fullscreen) return;
  connect(view, "enter-fullscreen", G_CALLBACK(on_enter), hooks);
  connect(view, "leave-fullscreen", G_CALLBACK(on_leave), hooks);
}

}  // namespace quinar::web::controls
