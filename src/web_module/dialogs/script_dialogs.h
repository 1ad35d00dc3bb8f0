// The page's alert, confirm and prompt, and its beforeunload question, in
// Spanish, in a window of their own beside the app's: it never holds the
// app's window, so its close button and keys keep working. From the fourth
// dialog in a row each offers to stop them; F5 and the close keys work while
// one shows.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace quinar::web::dialogs {

// The handlers go with the view.
void install_script_dialogs(GtkWindow* window, WebKitWebView* view);

// Answers the alert, confirm or prompt on show as its Cancel would, so that
// the page's script runs on; the leave question stays.
void dismiss_page_dialog(WebKitWebView* view);

}  // namespace quinar::web::dialogs
