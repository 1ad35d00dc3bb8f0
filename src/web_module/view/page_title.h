// The window's title following the page's, as plain text. The engine hands
// the title over cut at its first NUL; a title that holds one comes whole
// from the page script, through its message handler.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace quinar::web::view {

// Keeps the window's title the view's page title, from now on. Registers
// the page script's title handler on the view's content manager; the
// handlers go with the view.
void follow_page_title(GtkWindow* window, WebKitWebView* view);

}  // namespace quinar::web::view
