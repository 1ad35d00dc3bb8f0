// The browser keys on the window: history, find, close. They act after the
// page and the focused bar have had the key and left it alone, as in a
// browser: WebKit hands back to GTK only the key events that the page did
// not handle (no preventDefault, no default action of its own).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "web_module/find/find_bar.h"

namespace quinar::web::keys {

// The handler goes with the view; the find bar lives as long as the window.
void install_window_keys(GtkWindow* window, WebKitWebView* view, find::FindBar* find_bar);

}  // namespace quinar::web::keys
