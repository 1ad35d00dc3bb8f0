// The web view of the one window, "main": it fills the window and starts on
// the embedded start page.
#pragma once

#include <gtk/gtk.h>

#include "status.h"
#include "web_module.h"

namespace quinar::web::view {

// Puts the web view into the window and starts loading the start page.
MaybeError fill_main_window(GtkWindow* window, WindowHooks hooks);

}  // namespace quinar::web::view
