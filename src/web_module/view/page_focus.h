// The keyboard belongs to the page: when a bar above it closes while it
// held the keyboard, the page gets it back.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace quinar::web::view {

// For each bar of the window; the handler goes with the view.
void return_focus_to_page(GtkWidget* bar, WebKitWebView* view);

}  // namespace quinar::web::view
