// The print dialog, for Ctrl+P and for the page's window.print(), in a
// window that never holds the app's own: the app's window closes while it
// shows (and takes it along). One at a time; see print_requests.h.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace quinar::web::controls {

// The handlers go with the view.
void install_printing(GtkWindow* window, WebKitWebView* view);

// Ctrl+P: the print dialog, unless one shows.
void print_page(WebKitWebView* view);

}  // namespace quinar::web::controls
