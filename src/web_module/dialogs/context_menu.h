// The right-click menu, in Spanish and without items that promise a new
// window: see menu_items.h.
#pragma once

#include <webkit2/webkit2.h>

namespace quinar::web::dialogs {

void install_context_menu(WebKitWebView* view);

}  // namespace quinar::web::dialogs
