// The page is hidden while the window manager keeps the window unmapped
// (minimised, or on a workspace not shown): WebKit only learns that the
// page is out of sight from its view, and would otherwise go on drawing
// every frame of a live chart for nobody, as it does without compositing.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace quinar::web::view {

// The handlers go with the view.
void hide_page_while_unmapped(GtkWindow* window, WebKitWebView* view);

}  // namespace quinar::web::view
