// Tells the program when a page takes the window full screen and when it
// gives it back. WebKit's default handling still makes the window full
// screen; the program only needs to know that the page asked.
#pragma once

#include <webkit2/webkit2.h>

#include "web_module.h"

namespace quinar::web::controls {

void follow_page_fullscreen(WebKitWebView* view, WindowHooks hooks);

}  // namespace quinar::web::controls
