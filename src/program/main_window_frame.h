// The main window itself, before its web view: title, icon, background,
// size limits and the dark theme. It needs GTK only, so the program builds
// and maps it while the web module is still loading.
#pragma once

#include <gtk/gtk.h>

namespace quinar {

// A new, hidden top-level window; GTK owns it.
GtkWindow* create_main_window_frame();

}  // namespace quinar
