// The window's close button, Ctrl+W and Ctrl+Q ask the page first (WebKit's
// try_close runs its beforeunload handler). A page that lets go closes at
// once; one that asks shows the leave question; a second close while the
// page has not answered closes at once.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace quinar::web::dialogs {

// Ahead of the window's own close handler, which refreshes the window's
// state only for the close that goes through.
void ask_page_before_close(GtkWindow* window, WebKitWebView* view);

// For the page's dialogs: a close waits for the page's answer.
bool close_waits_for_page(WebKitWebView* view);
// The user chose to stay on the page.
void page_kept_window(WebKitWebView* view);

}  // namespace quinar::web::dialogs
