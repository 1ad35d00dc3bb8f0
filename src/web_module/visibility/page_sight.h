// The page hidden while nobody can see the window, and shown, with the
// keyboard, as soon as someone can. WebKit learns that a page is out of
// sight only from its view being unmapped; without that it goes on drawing
// every frame of a live chart for nobody.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace quinar::web::visibility {

// Watches the window (realized) for as long as the view lives.
void hide_page_out_of_sight(GtkWindow* window, WebKitWebView* view);

}  // namespace quinar::web::visibility
